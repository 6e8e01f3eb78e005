// Drivers for the bit writer and reader with given code words, as the two
// commands drive them.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace vt {

using Words = std::vector<std::string>;

// One code word as the compressor writes it: first_bit before the first bit,
// and tail_ones kept after each bit as emit_path keeps it.
inline void put_word(const std::string& word, FILE* out) {
    writer.first_bit = 1;
    for (char c : word) {
        unsigned char bit = c == '1';
        put_bit(bit, out);
        if (bit)
            ++writer.cw.tail_ones;
        else
            writer.cw.tail_ones = 0;
    }
}

inline Compressed write_words(const Words& words) {
    bit_writer_init();
    MemoryOutput out;
    for (const std::string& w : words) put_word(w, out.file);
    bool ok = finish_stream(out.file);
    EXPECT_EQ(writer.bloc, 0);
    return {out.take(), ok};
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
    FILE* in = memory_input(file);
    bit_reader_init();
    ReadResult r{{}, false, 0};
    for (size_t length : lengths) {
        reader.first_bit = 1;
        reader.end_seen = 0;
        std::string word;
        word += static_cast<char>('0' + get_bit(in));
        if (reader.end_seen) {
            r.end_seen = true;
            break;
        }
        while (word.size() < length) word += static_cast<char>('0' + get_bit(in));
        r.words.push_back(word);
        if (reader.bits_left <= 0) break;
    }
    r.bits_left = reader.bits_left;
    std::fclose(in);
    return r;
}

}  // namespace vt
