// The bit writer driven with given code words: packing, when finished bytes
// are passed on, and how the last byte is completed or left out.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bit_drivers.h"
#include "messages.h"
#include "test_support.h"

namespace {

using vt::Words;
using vt::put_word;
using vt::write_words;

struct WriterCase {
    Words words;
    vt::Bytes bytes;
    bool ok;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.words) << " -> " << vt::hex(c.bytes);
}

class BitWriterCases : public ::testing::TestWithParam<WriterCase> {};

TEST_P(BitWriterCases, FinishedFile) {
    vt::Compressed c = write_words(GetParam().words);
    EXPECT_EQ(vt::hex(c.stream), vt::hex(GetParam().bytes));
    EXPECT_EQ(c.ok, GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BitWriterCases,
    ::testing::Values(WriterCase{{}, {}, true}, WriterCase{{"11111111"}, {0xFF}, true},
                      // Last word began in the first byte with a 1 bit: its unfinished byte is left out.
                      WriterCase{{"0110100", "11111"}, {0x69}, true},
                      // Began with a single 0 bit: filled with 0 bits.
                      WriterCase{{"0110100", "0111"}, {0x68, 0xE0}, true},
                      // Began at position 0 with eight 0 bits.
                      WriterCase{{"00000000111"}, {0x00}, true},
                      // Began two bytes back.
                      WriterCase{{"1000000", "000000000111"}, {0x80, 0x00}, true},
                      // drop_ok at the start of 00 tells a reader it is a code word.
                      WriterCase{{"1111111111", "00"}, {0xFF, 0xC0}, true},
                      // Ending exactly on a byte boundary: nothing filled or left out.
                      WriterCase{{"1111111111", "001111"}, {0xFF, 0xCF}, true},
                      WriterCase{{"0110100", "1"}, {0x69}, true},
                      // Code words of 0 bits alone in the last byte: the reader ends before them.
                      WriterCase{{"1", "000"}, {0x80}, false},
                      WriterCase{{"11111111", "1", "00"}, {0xFF, 0x80}, false},
                      WriterCase{{"1111111111", "00", "000"}, {0xFF, 0xC0}, false}));

// The writer holds a finished byte back while it ends in a 1 bit of the
// current code word; a is 10011110, then b 001011110 or c 001011101.
TEST(BitWriter, WhenBytesArePassedOn) {
    struct Schedule {
        const char* second;
        size_t after_first_bit, after_ninth_bit;
        vt::Bytes file;
    };
    for (Schedule s : {Schedule{"001011101", 1, 2, {0x9e, 0x2e}}, Schedule{"001011110", 1, 1, {0x9e, 0x2f, 0x00}}}) {
        SCOPED_TRACE(s.second);
        BitWriter writer;
        bit_writer_init(writer);
        Fault fault{};
        vt::ByteCollector out;
        put_word(writer, fault, "10011110", out.sink());
        EXPECT_EQ(out.bytes.size(), 0u);
        const std::string word = s.second;
        writer.first_bit = 1;
        for (size_t i = 0; i < word.size(); ++i) {
            unsigned char bit = word[i] == '1';
            put_bit(writer, fault, bit, out.sink());
            writer.cw.tail_ones = bit ? writer.cw.tail_ones + 1 : 0;
            size_t expected = i == 0 || i == 7 ? s.after_first_bit : i == 8 ? s.after_ninth_bit : out.bytes.size();
            EXPECT_EQ(out.bytes.size(), expected) << "after bit " << i;
            EXPECT_LE(writer.bloc, 16);
        }
        EXPECT_TRUE(finish_stream(writer, fault, out.sink()));
        EXPECT_EQ(fault.code, VOREK_OK) << fault.text;
        EXPECT_EQ(vt::hex(out.bytes), vt::hex(s.file));
    }
}

// The file as the format describes it, computed from the whole bit string
// at once: the boundary rule at every code-word start and at the end.
vt::Bytes reference_file(const Words& words) {
    std::string bits;
    int drop_ok = 0;
    size_t start = 0;  // where the word just finished began
    for (size_t k = 0; k <= words.size(); ++k) {
        if (k > 0) {
            const std::string& w = words[k - 1];
            size_t boundary = bits.size(), pos = boundary % 8;
            size_t span = start % 8 + w.size();
            std::string head = w.substr(0, 8 - start % 8);
            bool head_or = head.find('1') != std::string::npos;
            size_t head_zeros = std::count(head.begin(), head.end(), '0');
            size_t tail_ones = 0;
            while (tail_ones < pos && tail_ones < w.size() && w[w.size() - 1 - tail_ones] == '1') ++tail_ones;
            drop_ok = span > 8 && pos != 0 && tail_ones == pos &&
                      (head_or || drop_ok == 1 || head_zeros == 8 || span > 16);
        }
        if (k == words.size()) break;
        start = bits.size();
        bits += words[k];
    }
    if (bits.size() % 8 != 0) {
        if (drop_ok)
            bits.resize(bits.size() - bits.size() % 8);
        else
            bits.resize(bits.size() + 8 - bits.size() % 8, '0');
    }
    vt::Bytes file(bits.size() / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') file[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return file;
}

TEST(BitWriter, MatchesTheFormatOnRandomCodeWords) {
    std::mt19937 rng(2100);
    for (int trial = 0; trial < 20000; ++trial) {
        Words words(rng() % 10);
        for (std::string& w : words) {
            w.resize(1 + rng() % 20);
            // Runs of equal bits reach the cases of the end rule more often.
            unsigned kind = rng() % 4;
            for (size_t i = 0; i < w.size(); ++i)
                w[i] = kind == 0 ? '0' : kind == 1 ? '1' : kind == 2 && i == 0 ? '0' : "01"[rng() % 2];
        }
        vt::Compressed c = write_words(words);
        ASSERT_EQ(vt::hex(c.stream), vt::hex(reference_file(words))) << ::testing::PrintToString(words);
    }
}

// A bit other than 0 or 1 is a failed check: recorded, nothing written,
// nothing held.  vorek prints the report on the error stream and exits with
// status 255.
TEST(BitWriterFault, BitOtherThanZeroOrOne) {
    BitWriter writer;
    bit_writer_init(writer);
    Fault fault{};
    vt::ByteCollector out;
    put_bit(writer, fault, 2, out.sink());
    EXPECT_TRUE(vt::has_failed_check(fault, "bit_writer.cpp", "bit == 0 || bit == 1"));
    EXPECT_FALSE(report_of(fault.code).on_stdout);
    EXPECT_EQ(report_of(fault.code).status, 255);
    EXPECT_EQ(writer.bloc, 0);
    EXPECT_TRUE(out.bytes.empty());
}

}  // namespace
