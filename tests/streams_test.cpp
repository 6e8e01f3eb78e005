// Exact streams of vorek_compress for known inputs, each read back by
// vorek_decompress.
#include <string>

#include "test_support.h"

namespace {

struct StreamCase {
    std::string input;
    vt::Bytes stream;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << '"' << c.input << "\" -> " << vt::hex(c.stream); }

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, ExactBytesBothWays) {
    const StreamCase& c = GetParam();
    vt::Compressed out = vt::compress_bytes(vt::to_bytes(c.input));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(vt::hex(out.stream), vt::hex(c.stream));
    EXPECT_EQ(vt::hex(vt::decompress_bytes(c.stream)), vt::hex(vt::to_bytes(c.input)));
    // A byte at a time both ways, into one byte of space.
    vt::Compressed streamed = vt::compress_streaming(vt::to_bytes(c.input), 1, 1);
    EXPECT_TRUE(streamed.ok);
    EXPECT_EQ(vt::hex(streamed.stream), vt::hex(c.stream));
    EXPECT_EQ(vt::hex(vt::decompress_streaming(c.stream, 1, 1)), vt::hex(vt::to_bytes(c.input)));
}

INSTANTIATE_TEST_SUITE_P(Examples, Streams,
                         ::testing::Values(StreamCase{"", {}},
                                           StreamCase{"abracadabra", {0x9e, 0x2f, 0x0d, 0xd0, 0xdd, 0x8e, 0xc9, 0x50}},
                                           StreamCase{"ab", {0x9e, 0x2f, 0x00}}, StreamCase{"ac", {0x9e, 0x2e}}));

TEST(Streams, OneByteInputGives255MinusByte) {
    for (int b = 0; b < 256; ++b) {
        vt::Bytes input{static_cast<unsigned char>(b)};
        vt::Compressed out = vt::compress_bytes(input);
        EXPECT_TRUE(out.ok) << b;
        EXPECT_EQ(vt::hex(out.stream), vt::hex({static_cast<unsigned char>(255 - b)})) << b;
        EXPECT_EQ(vt::hex(vt::decompress_bytes(out.stream)), vt::hex(input)) << b;
    }
}

// 8 bits for the first byte, then the code word 1 for each of the 99999
// others: 100007 bits, whose last 7 (single-bit words begun in that byte)
// are completed with one 0 bit.
TEST(Streams, RunOfOneValue) {
    for (int v : {0, 0x41, 255}) {
        SCOPED_TRACE(v);
        vt::Bytes input(100000, static_cast<unsigned char>(v));
        vt::Bytes expected{static_cast<unsigned char>(255 - v)};
        expected.insert(expected.end(), 99999 / 8, 0xFF);
        expected.push_back(0xFE);
        ASSERT_EQ(expected.size(), (100007u + 7) / 8);
        vt::Compressed out = vt::compress_bytes(input);
        EXPECT_TRUE(out.ok);
        EXPECT_TRUE(out.stream == expected) << "stream of " << out.stream.size() << " bytes";
        EXPECT_TRUE(vt::decompress_bytes(out.stream) == input);
    }
}

}  // namespace
