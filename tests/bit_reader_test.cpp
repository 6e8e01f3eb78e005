// The bit reader on given bytes: bits in order across refills, 1 bits beyond
// the end, and where it recognises the end of a stream.
#include <algorithm>
#include <random>

#include "bit_drivers.h"
#include "test_support.h"

namespace {

struct ReaderCase {
    vt::Bytes file;
    std::vector<size_t> lengths;  // the code the file is read with
    vt::Words words;              // what is read in full
    bool end_seen;
    int bits_left;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << vt::hex(c.file) << " -> " << ::testing::PrintToString(c.words);
}

class BitReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(BitReaderCases, WordsReadAndWhereItStops) {
    const ReaderCase& c = GetParam();
    vt::ReadResult r = vt::read_words(c.file, c.lengths);
    EXPECT_EQ(r.words, c.words);
    EXPECT_EQ(r.end_seen, c.end_seen);
    EXPECT_EQ(r.bits_left, c.bits_left);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BitReaderCases,
    ::testing::Values(ReaderCase{{}, {8}, {}, true, 0},
                      // Eight 1 bits, the data used up.
                      ReaderCase{{0xFF}, {8}, {"11111111"}, false, 0},
                      // The second word starts at position 7 with a 1 bit; four bits beyond the end.
                      ReaderCase{{0x69}, {7, 5}, {"0110100", "11111"}, false, -4},
                      // The end at position 3 of the second byte.
                      ReaderCase{{0x68, 0xE0}, {7, 4, 1}, {"0110100", "0111"}, true, 0},
                      // drop_ok makes 00 a code word; the end at position 4.
                      ReaderCase{{0xFF, 0xC0}, {10, 2, 1}, {"1111111111", "00"}, true, 0},
                      // A word from position 0 is read; three 1 bits beyond the end.
                      ReaderCase{{0x00}, {11}, {"00000000111"}, false, -3},
                      ReaderCase{{0x80, 0x00}, {7, 12}, {"1000000", "000000000111"}, false, -3},
                      // The streams of ab and ac, read with the code words of a, b and c: ab ends at
                      // position 1 of the third byte, ac has the last bit of c from beyond the end.
                      ReaderCase{{0x9e, 0x2f, 0x00}, {8, 9, 1}, {"10011110", "001011110"}, true, 0},
                      ReaderCase{{0x9e, 0x2e}, {8, 9, 1}, {"10011110", "001011101"}, false, -1}));

TEST(BitReader, EmptyFileEndsAtTheFirstBit) {
    vt::Bytes empty;
    vt::ByteFeeder in(empty);
    BitReader reader;
    bit_reader_init(reader);
    reader.first_bit = 1;
    EXPECT_EQ(get_bit(reader, in.source()), 0);
    EXPECT_EQ(reader.end_seen, 1);
    EXPECT_EQ(reader.bits_left, 0);
    EXPECT_EQ(reader.first_bit, 0);
}

// Blocks of 2 and then 128 bytes; every bit in order across the refills,
// and 1 bits beyond the end although the window still holds older bytes.
TEST(BitReader, LongFileAcrossRefills) {
    vt::Bytes file(1000);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<unsigned char>(i * 37 + i / 256 + 11);
    vt::ByteFeeder in(file);
    BitReader reader;
    bit_reader_init(reader);
    for (long bit = 0; bit < 8 * 1000; ++bit) {
        int expected = (file[bit / 8] >> (7 - bit % 8)) & 1;
        ASSERT_EQ(get_bit(reader, in.source()), expected) << "bit " << bit;
        // Call j (from 1) has made ceil(j / 1024) refills.
        long refills = bit / 1024 + 1;
        ASSERT_EQ(static_cast<long>(in.pos), std::min(1000L, 2 + 128 * refills)) << "bit " << bit;
    }
    EXPECT_EQ(reader.bits_left, 0);
    for (int extra = 1; extra <= 40; ++extra) {
        EXPECT_EQ(get_bit(reader, in.source()), 1) << "bit " << extra << " beyond the end";
        EXPECT_EQ(reader.bits_left, -extra);
    }
}

// At the bit level, finish_stream says true exactly when a reader with the
// same code gets every word back and nothing more.
TEST(BitReader, AgreesWithTheWriterOnRandomCodeWords) {
    std::mt19937 rng(4711);
    int gaps = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        vt::Words words(rng() % 10);
        std::vector<size_t> lengths;
        for (std::string& w : words) {
            w.resize(1 + rng() % 20);
            unsigned kind = rng() % 4;
            for (size_t i = 0; i < w.size(); ++i)
                w[i] = kind == 0 ? '0' : kind == 1 ? '1' : kind == 2 && i == 0 ? '0' : "01"[rng() % 2];
            lengths.push_back(w.size());
        }
        vt::Compressed c = vt::write_words(words);
        lengths.push_back(1);  // a reader that does not stop reads one word too many
        vt::ReadResult r = vt::read_words(c.stream, lengths);
        ASSERT_EQ(c.ok, r.words == words) << ::testing::PrintToString(words) << " -> " << vt::hex(c.stream);
        gaps += !c.ok;
    }
    EXPECT_GT(gaps, 0);
}

}  // namespace
