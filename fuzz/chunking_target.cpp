// The streaming calls against the one-shot calls and the reference
// forms, with the input cut into chunks and the output space running out at
// points that the fuzz input chooses.  Both ways, the bytes handed out must
// be exactly those of the one-shot call and of the reference form:
// nothing lost, nothing repeated, nothing written outside the space given,
// and the gap reported alike.  Since bytes are handed out as soon as they are
// certain, every byte handed out must already be the one-shot call's byte at
// that index.
//
// The fuzz input: byte 0 gives the length of the two schedules, 1 + (b & 7)
// entries for the input chunks and 1 + ((b >> 4) & 7) for the output space;
// the entries follow, and the rest is the data.  Each schedule is used in
// turn, over and over.  An entry gives a size of 0..63 (bit 6 clear) or
// 64..1072 (bit 6 set, in steps of 16); with bit 7 set the chunk or the
// output space starts at pos 3 of its buffer instead of 0.  A schedule whose
// entries all give 0 gives 1 for its first entry, so that every round of it
// moves on.  With bit 3 of byte 0 set, the rest is not the data but a
// program that makes it (input_program.h).  The data is compressed, and then both its stream and the data
// itself are decompressed.  Each way runs twice on one object, reset in
// between, the second time with the two schedules exchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "in_memory.h"
#include "input_program.h"
#include "vorek.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

// What the bytes around a window hold until the library writes there.
constexpr uint8_t kUntouched = 0xa5;
// Where a chunk or window with bit 7 set starts in its buffer.
constexpr size_t kOffset = 3;
// With room to spare and the whole input given, what the encoder may still
// hold for vorek_encode_end: the two bytes kept for the end check and the
// accumulator's up to 31 bits.
constexpr size_t kEncoderHeld = 6;
// The same for the decoder: the code words that begin in the last byte, one
// per bit at most, or the one code word that runs past it.
constexpr size_t kDecoderHeld = 8;
// What a program makes at most: past the code table's windows and the
// 64 KiB buffers.  Less than round_trip's, as every byte is checked on its
// way out, four times each way; and less where the schedules give small
// chunks or little space, so that a run makes no more than some tens of
// thousands of calls (kChunkingCallBytes times the mean entry, in bytes).
constexpr size_t kChunkingLimit = size_t{1} << 18;
constexpr size_t kChunkingCallBytes = 8192;
// Bit of byte 0 that makes the rest a program.
constexpr uint8_t kDataIsProgram = 0x08;

struct Step {
    size_t size;
    size_t offset;
};

class Schedule {
  public:
    Schedule(const uint8_t* entries, size_t count) {
        bool moves = false;
        for (size_t i = 0; i < count; ++i) {
            uint8_t v = entries[i];
            size_t size = (v & 0x40) ? 64 + static_cast<size_t>(v & 0x3f) * 16 : static_cast<size_t>(v & 0x3f);
            steps_.push_back({size, (v & 0x80) ? kOffset : 0});
            moves = moves || size > 0;
        }
        if (!moves) steps_[0].size = 1;
    }
    Step next() { return steps_[next_++ % steps_.size()]; }
    size_t length() const { return steps_.size(); }

  private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

// The mean size of a schedule's entries, at least 1.
size_t mean_size(const uint8_t* entries, size_t count) {
    Schedule s(entries, count);
    size_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += s.next().size;
    return std::max<size_t>(1, sum / count);
}

void require(bool ok, const char* what) {
    if (!ok) fuzz_failure(what);
}

// Output space of one call: a buffer of exactly offset + size bytes, so that
// AddressSanitizer sees a write past its end, with `pos` at the offset.
struct Window {
    Bytes buf;
    vorek_output out;
    size_t start;

    Window(size_t size, size_t offset) : buf(offset + size, kUntouched), start(offset) {
        out.dst = buf.empty() ? nullptr : buf.data();
        out.size = buf.size();
        out.pos = offset;
    }
    explicit Window(Step s) : Window(s.size, s.offset) {}
};

// Collects what the calls hand out and checks each call's output.
class Collector {
  public:
    Collector(const Bytes& reference, const char* way) : reference_(reference), way_(way) {}

    // After a call that wrote into `w`: pos moved only forward within the
    // window, nothing outside [start, pos) changed, and every new byte is the
    // reference's byte at its index.
    void take(const Window& w) {
        require(w.out.pos >= w.start && w.out.pos <= w.out.size, "pos left the output window");
        for (size_t i = 0; i < w.start; ++i) require(w.buf[i] == kUntouched, "a byte before pos was written");
        for (size_t i = w.out.pos; i < w.out.size; ++i)
            require(w.buf[i] == kUntouched, "a byte at or past the new pos was written");
        for (size_t i = w.start; i < w.out.pos; ++i) {
            if (got_.size() >= reference_.size() || w.buf[i] != reference_[got_.size()]) {
                std::fprintf(stderr, "%s: byte %zu handed out is not the one-shot call's (%zu bytes)\n", way_,
                             got_.size(), reference_.size());
                fuzz_failure("a byte handed out differs from the one-shot call's at its index");
            }
            got_.push_back(w.buf[i]);
        }
    }
    const Bytes& got() const { return got_; }
    // Bytes of the reference not handed out yet.
    size_t left() const { return reference_.size() - got_.size(); }

  private:
    const Bytes& reference_;
    const char* way_;
    Bytes got_;
};

// Every round of the output schedule moves something: it has a window of 1
// byte or more, and a call with such a window uses up its chunk or hands out
// a byte.  Far more calls than that allows mean that the calls stand still.
class CallBudget {
  public:
    CallBudget(size_t data_bytes, size_t output_bytes, const Schedule& ins, const Schedule& outs)
        : left_((data_bytes + output_bytes + 16) * (ins.length() + 1) * (outs.length() + 1) * 4) {}
    void spend() { require(left_-- > 0, "the streaming calls stand still"); }

  private:
    size_t left_;
};

// A chunk of input in a buffer of its own, of exactly offset + size bytes,
// so that AddressSanitizer sees a read past its end.
struct Chunk {
    Bytes buf;
    vorek_input in;

    Chunk(const uint8_t* data, size_t size, size_t offset) : buf(offset, kUntouched) {
        buf.insert(buf.end(), data, data + size);
        in.src = buf.empty() ? nullptr : buf.data();
        in.size = buf.size();
        in.pos = offset;
    }
};

void check_input(const vorek_input& in, size_t pos_before, const char* call) {
    if (in.pos < pos_before || in.pos > in.size) {
        std::fprintf(stderr, "%s: in.pos went from %zu to %zu of %zu\n", call, pos_before, in.pos, in.size);
        fuzz_failure("in.pos moved backward or past the input");
    }
}

void encode_in_chunks(vorek_encoder* enc, const Bytes& data, Schedule ins, Schedule outs, const Compressed& ref) {
    Collector c(ref.stream, "vorek_encode");
    CallBudget budget(data.size(), ref.stream.size(), ins, outs);
    size_t done = 0;
    do {
        Step s = ins.next();
        size_t n = std::min(s.size, data.size() - done);
        Chunk chunk(data.data() + done, n, s.offset);
        do {
            budget.spend();
            Window w(outs.next());
            size_t before = chunk.in.pos;
            vorek_result r = vorek_encode(enc, &chunk.in, &w.out);
            if (r != VOREK_OK) fuzz_fault("vorek_encode", r, vorek_encoder_fault(enc));
            check_input(chunk.in, before, "vorek_encode");
            c.take(w);
            require(chunk.in.pos == chunk.in.size || w.out.pos == w.out.size,
                    "vorek_encode stopped with input left and output space free");
        } while (chunk.in.pos < chunk.in.size);
        done += n;
    } while (done < data.size());

    // With room to spare, all that is held back is what the end decides.
    {
        Window w(c.left() + 1, 0);
        vorek_input none{nullptr, 0, 0};
        vorek_result r = vorek_encode(enc, &none, &w.out);
        if (r != VOREK_OK) fuzz_fault("vorek_encode", r, vorek_encoder_fault(enc));
        c.take(w);
        require(c.left() <= kEncoderHeld, "vorek_encode holds back more than the end decides");
    }

    vorek_result r;
    for (;;) {
        budget.spend();
        Window w(outs.next());
        r = vorek_encode_end(enc, &w.out);
        if (r != VOREK_OK && r != VOREK_E_GAP && r != VOREK_MORE_OUTPUT)
            fuzz_fault("vorek_encode_end", r, vorek_encoder_fault(enc));
        c.take(w);
        if (r != VOREK_MORE_OUTPUT) break;
        require(w.out.pos == w.out.size, "vorek_encode_end asks for more space with space left");
    }
    require(c.got() == ref.stream, "the streamed stream is not the one-shot call's");
    require((r == VOREK_E_GAP) == ref.gap, "vorek_encode_end and vorek_compress disagree about the gap");

    Window w(16, 0);
    vorek_input more{data.data(), data.size(), 0};
    require(vorek_encode(enc, &more, &w.out) < 0 && more.pos == 0 && w.out.pos == 0,
            "vorek_encode after the end does not fail");
}

void decode_in_chunks(vorek_decoder* dec, const Bytes& stream, Schedule ins, Schedule outs, const Bytes& ref) {
    Collector c(ref, "vorek_decode");
    CallBudget budget(stream.size(), ref.size(), ins, outs);
    size_t done = 0;
    do {
        Step s = ins.next();
        size_t n = std::min(s.size, stream.size() - done);
        Chunk chunk(stream.data() + done, n, s.offset);
        do {
            budget.spend();
            Window w(outs.next());
            size_t before = chunk.in.pos;
            vorek_result r = vorek_decode(dec, &chunk.in, &w.out);
            if (r != VOREK_OK) fuzz_fault("vorek_decode", r, vorek_decoder_fault(dec));
            check_input(chunk.in, before, "vorek_decode");
            c.take(w);
            require(chunk.in.pos == chunk.in.size || w.out.pos == w.out.size,
                    "vorek_decode stopped with input left and output space free");
        } while (chunk.in.pos < chunk.in.size);
        done += n;
    } while (done < stream.size());

    // With room to spare, all that waits is what the end of the file decides.
    {
        Window w(c.left() + 1, 0);
        vorek_input none{nullptr, 0, 0};
        vorek_result r = vorek_decode(dec, &none, &w.out);
        if (r != VOREK_OK) fuzz_fault("vorek_decode", r, vorek_decoder_fault(dec));
        c.take(w);
        require(c.left() <= kDecoderHeld, "vorek_decode holds back bytes that are certain");
    }

    for (;;) {
        budget.spend();
        Window w(outs.next());
        vorek_result r = vorek_decode_end(dec, &w.out);
        if (r != VOREK_OK && r != VOREK_MORE_OUTPUT) fuzz_fault("vorek_decode_end", r, vorek_decoder_fault(dec));
        c.take(w);
        if (r == VOREK_OK) break;
        require(w.out.pos == w.out.size, "vorek_decode_end asks for more space with space left");
    }
    require(c.got() == ref, "the streamed output is not the one-shot call's");

    Window w(16, 0);
    vorek_input more{stream.data(), stream.size(), 0};
    require(vorek_decode(dec, &more, &w.out) < 0 && more.pos == 0 && w.out.pos == 0,
            "vorek_decode after the end does not fail");
}

void decode_both_ways(vorek_decoder* dec, const Bytes& stream, const Schedule& a, const Schedule& b) {
    Bytes ref = decompress_one_shot(stream);
    require(decompress_by_reference(stream) == ref, "vorek_decompress and decompress_reference disagree");
    decode_in_chunks(dec, stream, a, b, ref);
    vorek_decoder_reset(dec);
    decode_in_chunks(dec, stream, b, a, ref);
    vorek_decoder_reset(dec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    size_t n_in = 1 + (input[0] & 7u), n_out = 1 + ((input[0] >> 4) & 7u);
    if (size < 1 + n_in + n_out) return 0;
    const Schedule ins(input + 1, n_in), outs(input + 1 + n_in, n_out);
    const uint8_t* rest = input + 1 + n_in + n_out;
    const size_t rest_size = size - (1 + n_in + n_out);
    const size_t limit = std::min(kChunkingLimit, kChunkingCallBytes * std::min(mean_size(input + 1, n_in),
                                                                                 mean_size(input + 1 + n_in, n_out)));
    const Bytes data = (input[0] & kDataIsProgram) ? run_program(rest, rest_size, limit) : Bytes(rest, rest + rest_size);

    Compressed ref = compress_one_shot(data.data(), data.size());
    Compressed reference = compress_by_reference(data.data(), data.size());
    require(reference.gap == ref.gap && reference.stream == ref.stream, "vorek_compress and compress_reference disagree");

    vorek_encoder* enc = vorek_encoder_create();
    vorek_decoder* dec = vorek_decoder_create();
    require(enc && dec, "no memory for an encoder or a decoder");
    encode_in_chunks(enc, data, ins, outs, ref);
    vorek_encoder_reset(enc);
    encode_in_chunks(enc, data, outs, ins, ref);

    decode_both_ways(dec, ref.stream, ins, outs);
    decode_both_ways(dec, data, ins, outs);
    vorek_encoder_free(enc);
    vorek_decoder_free(dec);
    return 0;
}
