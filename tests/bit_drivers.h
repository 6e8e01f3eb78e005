// Drivers for the bit writer and reader with given code words, as the
// reference compressor and decompressor drive them.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace vt {

using Words = std::vector<std::string>;

// One code word as the compressor writes it: first_bit before the first bit,
// and tail_ones kept after each bit as emit_path keeps it.
inline void put_word(BitWriter& writer, Fault& fault, const std::string& word, ByteSink out) {
    writer.first_bit = 1;
    for (char c : word) {
        unsigned char bit = c == '1';
        put_bit(writer, fault, bit, out);
        if (bit)
            ++writer.cw.tail_ones;
        else
            writer.cw.tail_ones = 0;
    }
}

inline Compressed write_words(const Words& words) {
    BitWriter writer;
    bit_writer_init(writer);
    Fault fault{};
    ByteCollector out;
    for (const std::string& w : words) put_word(writer, fault, w, out.sink());
    bool ok = finish_stream(writer, fault, out.sink());
    EXPECT_EQ(writer.bloc, 0);
    EXPECT_EQ(fault.code, VOREK_OK) << fault.text;
    return {out.bytes, ok};
}

// Reads code words of the given lengths as the decompressor reads them: a
// walk stops when end_seen is raised at its first bit, and reading stops
// after a word once bits_left is no longer above 0.
struct ReadResult {
    Words words;      // the bits delivered for each word read in full
    bool end_seen;    // the end was recognised at a first bit
    int bits_left;    // the reader's count at the stop
};

inline ReadResult read_words(const Bytes& file, const std::vector<size_t>& lengths) {
    ByteFeeder in(file);
    BitReader reader;
    bit_reader_init(reader);
    ReadResult r{{}, false, 0};
    for (size_t length : lengths) {
        reader.first_bit = 1;
        reader.end_seen = 0;
        std::string word;
        word += static_cast<char>('0' + get_bit(reader, in.source()));
        if (reader.end_seen) {
            r.end_seen = true;
            break;
        }
        while (word.size() < length) word += static_cast<char>('0' + get_bit(reader, in.source()));
        r.words.push_back(word);
        if (reader.bits_left <= 0) break;
    }
    r.bits_left = reader.bits_left;
    return r;
}

}  // namespace vt
