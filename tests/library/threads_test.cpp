// Encoders and decoders share nothing: many of them on many threads at once
// give exactly what each gives alone.  Run under ThreadSanitizer by
// scripts/test-sanitized.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "vorek.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Streams through small, uneven chunks and output space, so that every
// thread keeps its objects busy across many calls.
template <class Object, class Feed, class End>
Bytes stream_through(Object* obj, Feed feed, End end, const Bytes& input, size_t chunk, size_t space_size) {
    Bytes out;
    std::vector<unsigned char> space(space_size);
    // One output buffer serves each call: whatever a call wrote is copied to out, then pos goes
    // back to 0 so that the next call has the whole space again.
    vorek_output o{space.data(), space.size(), 0};
    for (size_t at = 0; at < input.size();) {
        size_t n = std::min(chunk, input.size() - at);
        vorek_input in{input.data() + at, n, 0};
        // A call may fill the space before it has taken the whole chunk, so the same chunk is
        // offered again from in.pos until it is used up.
        while (in.pos < in.size) {
            EXPECT_EQ(feed(obj, &in, &o), VOREK_OK);
            out.insert(out.end(), space.begin(), space.begin() + static_cast<std::ptrdiff_t>(o.pos));
            o.pos = 0;
        }
        at += n;
    }
    vorek_result r;
    // The end call is repeated while it reports more output, since the tail may not fit in one
    // space.
    do {
        r = end(obj, &o);
        out.insert(out.end(), space.begin(), space.begin() + static_cast<std::ptrdiff_t>(o.pos));
        o.pos = 0;
    } while (r == VOREK_MORE_OUTPUT);
    EXPECT_EQ(r, VOREK_OK);
    return out;
}

Bytes compress_streaming(const Bytes& input, size_t chunk) {
    vorek_encoder* enc = vorek_encoder_create();
    Bytes out = stream_through(enc, vorek_encode, vorek_encode_end, input, chunk, 97);
    vorek_encoder_free(enc);
    return out;
}

Bytes decompress_streaming(const Bytes& stream, size_t chunk) {
    vorek_decoder* dec = vorek_decoder_create();
    Bytes out = stream_through(dec, vorek_decode, vorek_decode_end, stream, chunk, 89);
    vorek_decoder_free(dec);
    return out;
}

// Input k: text-like for even k, skewed bytes for odd k, all different.
Bytes input_for(unsigned k) {
    Bytes b(20000 + 1000 * k);
    // The state must not be 0, where the xor steps would stay for good; k + 1 keeps it nonzero for
    // input 0.
    uint64_t x = 0x9E3779B97F4A7C15ull * (k + 1);
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Odd k gives products from 0 to 24, with 0 the most frequent as either factor can be 0;
        // even k picks among the 13 letters and the space, never the terminator.
        c = k % 2 ? static_cast<unsigned char>((x % 7) * (x % 5)) : static_cast<unsigned char>("etaoin shrdlu"[x % 13]);
    }
    return b;
}

TEST(Threads, EightCodersAtOnceGiveTheOneThreadResults) {
    constexpr unsigned kThreads = 8;
    std::vector<Bytes> inputs, streams;
    for (unsigned k = 0; k < kThreads; ++k) {
        inputs.push_back(input_for(k));
        streams.push_back(compress_streaming(inputs[k], 4096));
        ASSERT_EQ(decompress_streaming(streams[k], 4096), inputs[k]);
    }
    // Sized before the threads start, so each thread assigns to its own element and no vector
    // reallocates meanwhile.
    std::vector<Bytes> got_streams(kThreads), got_back(kThreads);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 3; ++round) {
                // Chunk sizes differ by thread and round, from 1 byte (k 0, round 0) to 262 (k 7,
                // round 2), yet the stream must equal the one made with 4096.
                got_streams[k] = compress_streaming(inputs[k], 1 + 37 * k + round);
                got_back[k] = decompress_streaming(got_streams[k], 1 + 53 * k + round);
            }
        });
    // Joining comes before the results are read, and a thread destroyed unjoined would end the
    // program.
    for (auto& t : threads) t.join();
    for (unsigned k = 0; k < kThreads; ++k) {
        EXPECT_EQ(got_streams[k], streams[k]) << "thread " << k;
        EXPECT_EQ(got_back[k], inputs[k]) << "thread " << k;
    }
}

}  // namespace
