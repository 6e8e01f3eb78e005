// The calls of vorek.h as a caller may misuse them: a script of streaming
// calls on an encoder and on a decoder, with calls that must be refused
// among the ones that do work, and the one-shot calls with destinations of
// every size.  A refused call gives its documented result and changes
// nothing: neither the positions nor a byte of the caller's buffers, nor
// the object, whose stream, once ended, must still be the one-shot call's
// stream of exactly the bytes that the working calls gave it.
//
// The script, each step an op byte, low 3 bits the kind, the rest p:
//   0, 5, 6, 7  feed: the next byte n, then n bytes of input, given in an
//               output window of 4 p bytes
//   1           refused feed, in the way p % 7 picks (below)
//   2           refused end, in the way p % 4 picks
//   3           end, in a window of p bytes; once ended, the stream is
//               checked, and so are the one-shot calls on the same input
//               with a destination of (size * p) / 16 bytes
//   4           reset
// The encoder runs the script first, then the decoder, which reads the
// same input bytes as a stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "in_memory.h"
#include "vorek.h"

namespace {

constexpr uint8_t kUntouched = 0xa5;
// Where a window's pos starts, so that a write before it shows.
constexpr size_t kLead = 2;

void require(bool ok, const char* what) {
    if (!ok) fuzz_failure(what);
}

// An encoder or a decoder through the calls of vorek.h.
struct Api {
    const char* name;
    void* (*create)();
    void (*free)(void*);
    void (*reset)(void*);
    vorek_result (*feed)(void*, vorek_input*, vorek_output*);
    vorek_result (*end)(void*, vorek_output*);
    vorek_result (*one_shot)(const void*, size_t, void*, size_t, size_t*);
    size_t (*bound)(size_t);
};

vorek_result encode(void* o, vorek_input* in, vorek_output* out) {
    return vorek_encode(static_cast<vorek_encoder*>(o), in, out);
}
vorek_result encode_end(void* o, vorek_output* out) { return vorek_encode_end(static_cast<vorek_encoder*>(o), out); }
vorek_result decode(void* o, vorek_input* in, vorek_output* out) {
    return vorek_decode(static_cast<vorek_decoder*>(o), in, out);
}
vorek_result decode_end(void* o, vorek_output* out) { return vorek_decode_end(static_cast<vorek_decoder*>(o), out); }

const Api kEncoder{"encoder",
                   [] { return static_cast<void*>(vorek_encoder_create()); },
                   [](void* o) { vorek_encoder_free(static_cast<vorek_encoder*>(o)); },
                   [](void* o) { vorek_encoder_reset(static_cast<vorek_encoder*>(o)); },
                   encode,
                   encode_end,
                   vorek_compress,
                   vorek_compress_bound};
const Api kDecoder{"decoder",
                   [] { return static_cast<void*>(vorek_decoder_create()); },
                   [](void* o) { vorek_decoder_free(static_cast<vorek_decoder*>(o)); },
                   [](void* o) { vorek_decoder_reset(static_cast<vorek_decoder*>(o)); },
                   decode,
                   decode_end,
                   vorek_decompress,
                   // A little more than the bound, as in_memory.cpp gives it.
                   [](size_t n) { return vorek_decompress_bound(n) + 64; }};

// Output space of exactly kLead + size bytes, pos at kLead.
struct Window {
    Bytes buf;
    vorek_output out;

    explicit Window(size_t size) : buf(kLead + size, kUntouched) { out = {buf.data(), buf.size(), kLead}; }
    // Nothing outside [kLead, pos) was written.
    bool kept_outside() const {
        for (size_t i = 0; i < buf.size(); ++i)
            if ((i < kLead || i >= out.pos) && buf[i] != kUntouched) return false;
        return true;
    }
    bool untouched() const { return out.pos == kLead && kept_outside(); }
};

// One stream's worth of calls: what was given, what came out.
struct Stream {
    Bytes given;
    Bytes got;
    enum { open, ending, ended } state = open;
    vorek_result final = VOREK_OK;
};

// The one-shot call on `given` into exactly `capacity` bytes, against what
// the stream gave: the same result and bytes where they fit, else
// VOREK_E_DST_SIZE with at most `capacity` bytes, the stream's first ones.
void check_one_shot(const Api& api, const Stream& s, size_t capacity) {
    Bytes dst(capacity + 1, kUntouched);  // the byte past the capacity must stay
    size_t written = SIZE_MAX;
    vorek_result r = api.one_shot(s.given.data(), s.given.size(), capacity ? dst.data() : nullptr, capacity, &written);
    require(dst[capacity] == kUntouched, "a one-shot call wrote past its capacity");
    if (capacity >= s.got.size()) {
        require(r == s.final && written == s.got.size() && std::equal(s.got.begin(), s.got.end(), dst.begin()),
                "a one-shot call with room enough differs from the stream");
    } else {
        require(r == VOREK_E_DST_SIZE, "a one-shot call into too small a destination does not say so");
        require(written <= capacity && std::equal(dst.begin(), dst.begin() + written, s.got.begin()),
                "a one-shot call into too small a destination wrote other bytes");
    }
}

// The one-shot call's refusals: each VOREK_E_ARGUMENT, with neither the
// destination nor the size written.
void check_one_shot_refusals(const Api& api, const Stream& s) {
    uint8_t dst[8];
    std::fill(dst, dst + sizeof dst, kUntouched);
    size_t written = 12345;
    const uint8_t some = 0;
    auto untouched = [&] {
        return written == 12345 && std::all_of(dst, dst + sizeof dst, [](uint8_t b) { return b == kUntouched; });
    };
    require(api.one_shot(nullptr, 1 + s.given.size(), dst, sizeof dst, &written) == VOREK_E_ARGUMENT && untouched(),
            "a one-shot call with a null source and a size is not refused");
    require(api.one_shot(&some, 1, nullptr, 1 + s.got.size(), &written) == VOREK_E_ARGUMENT && untouched(),
            "a one-shot call with a null destination and a capacity is not refused");
    require(api.one_shot(s.given.data(), s.given.size(), dst, sizeof dst, nullptr) == VOREK_E_ARGUMENT && untouched(),
            "a one-shot call without a place for the size is not refused");
}

// After the end, or a gap, every feed is refused: with the gap's result
// while the object holds one, else VOREK_E_ARGUMENT.
vorek_result refusal_of(const Stream& s) {
    return s.state == Stream::ended && s.final != VOREK_OK ? s.final : VOREK_E_ARGUMENT;
}

void finish(const Api& api, void* object, Stream& s, size_t window, uint8_t p) {
    for (int calls = 0; s.state != Stream::ended; ++calls) {
        require(calls < 1 << 20, "the end calls stand still");
        Window w(window);
        vorek_result r = api.end(object, &w.out);
        require(r == VOREK_OK || r == VOREK_MORE_OUTPUT || (r == VOREK_E_GAP && api.end == encode_end),
                "an end call gives a result it may not");
        require(w.kept_outside(), "an end call wrote outside its window");
        s.got.insert(s.got.end(), w.buf.begin() + kLead, w.buf.begin() + static_cast<ptrdiff_t>(w.out.pos));
        if (r == VOREK_MORE_OUTPUT) {
            require(w.out.pos == w.out.size, "an end call asks for more space with space left");
            s.state = Stream::ending;
            window = std::max<size_t>(window, 1);
        } else {
            s.state = Stream::ended;
            s.final = r;
        }
    }
    check_one_shot(api, s, s.got.size() * p / 16);
    check_one_shot(api, s, s.got.size());
    check_one_shot_refusals(api, s);
}

// A call that must be refused, made in one of the ways a caller can get
// them wrong: nothing of the caller's may change.
void refused_feed(const Api& api, void* object, const Stream& s, unsigned way) {
    const uint8_t data[4] = {1, 2, 3, 4};
    vorek_input in{data, sizeof data, 0};
    Window w(8);
    vorek_result expected = VOREK_E_ARGUMENT;
    vorek_result r;
    switch (way) {
        case 0: r = api.feed(object, nullptr, &w.out); break;
        case 1: r = api.feed(object, &in, nullptr); break;
        case 2: in.src = nullptr; r = api.feed(object, &in, &w.out); break;
        case 3: in.pos = in.size + 1; r = api.feed(object, &in, &w.out); break;
        case 4: w.out.dst = nullptr; r = api.feed(object, &in, &w.out); break;
        case 5: w.out.pos = w.out.size + 1; r = api.feed(object, &in, &w.out); break;
        default: r = api.feed(nullptr, &in, &w.out); break;
    }
    if (way != 6 && s.state == Stream::ended) expected = refusal_of(s);
    // A null out, or one pointing nowhere, still has its fields as they were.
    if (way == 4) w.out.dst = w.buf.data();
    if (way == 5) w.out.pos = kLead;
    require(r == expected, "a call made wrong does not give its documented result");
    require(w.untouched() && (way == 3 || in.pos == 0), "a refused call changed the caller's buffers or positions");
}

void refused_end(const Api& api, void* object, const Stream& s, unsigned way) {
    Window w(8);
    vorek_result r;
    switch (way) {
        case 0: r = api.end(object, nullptr); break;
        case 1: w.out.dst = nullptr; r = api.end(object, &w.out); break;
        case 2: w.out.pos = w.out.size + 1; r = api.end(object, &w.out); break;
        default: r = api.end(nullptr, &w.out); break;
    }
    if (way == 1) w.out.dst = w.buf.data();
    if (way == 2) w.out.pos = kLead;
    // The gap stays the encoder's result, which it may give instead.
    bool ok = r == VOREK_E_ARGUMENT || (way != 3 && s.state == Stream::ended && r == s.final && r != VOREK_OK);
    require(ok, "an end call made wrong does not give its documented result");
    require(w.untouched(), "a refused end call changed the caller's buffers");
}

void run_script(const Api& api, const uint8_t* input, size_t size) {
    void* object = api.create();
    require(object != nullptr, "no memory for an object");
    Stream s;
    for (size_t i = 0; i < size;) {
        const uint8_t op = input[i++];
        const uint8_t p = op >> 3;
        switch (op & 7) {
            case 1:
                refused_feed(api, object, s, p % 7);
                break;
            case 2:
                refused_end(api, object, s, p % 4);
                break;
            case 3:
                if (s.state != Stream::ended) finish(api, object, s, p, p);
                break;
            case 4:
                api.reset(object);
                s = Stream{};
                break;
            default: {
                size_t n = i < size ? input[i++] : 0;
                n = std::min(n, size - i);
                Bytes chunk(input + i, input + i + n);  // exactly n bytes
                i += n;
                if (s.state == Stream::ending) break;  // only end calls until the end
                vorek_input in{chunk.data(), chunk.size(), 0};
                if (s.state == Stream::ended) {
                    Window w(4 * p);
                    require(api.feed(object, &in, &w.out) == refusal_of(s) && in.pos == 0 && w.untouched(),
                            "a call after the end is not refused, or changed something");
                    break;
                }
                for (int calls = 0; in.pos < in.size || calls == 0; ++calls) {
                    require(calls < 1 << 20, "the feed calls stand still");
                    Window w(4 * p + (calls > 64));
                    size_t before = in.pos;
                    vorek_result r = api.feed(object, &in, &w.out);
                    if (r != VOREK_OK) fuzz_fault(api.name, r, "(a feed call failed)\n");
                    require(in.pos >= before && in.pos <= in.size, "in.pos went back or past the input");
                    require(w.kept_outside(), "a feed call wrote outside its window");
                    s.got.insert(s.got.end(), w.buf.begin() + kLead, w.buf.begin() + static_cast<ptrdiff_t>(w.out.pos));
                }
                s.given.insert(s.given.end(), chunk.begin(), chunk.end());
                break;
            }
        }
    }
    if (s.state != Stream::ended) finish(api, object, s, 64, 8);
    api.free(object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    run_script(kEncoder, input, size);
    run_script(kDecoder, input, size);
    // Null objects are ignored by the calls that take nothing else.
    vorek_encoder_free(nullptr);
    vorek_decoder_free(nullptr);
    vorek_encoder_reset(nullptr);
    vorek_decoder_reset(nullptr);
    require(vorek_encoder_fault(nullptr)[0] == '\0' && vorek_decoder_fault(nullptr)[0] == '\0',
            "the fault text of no object is not empty");
    return 0;
}
