// Micro-benchmarks of coding: code words alone on a fixed tree, and whole
// streams (code word plus update for every byte) through the streaming
// calls, in blocks as the tools use them.
#include <benchmark/benchmark.h>

#include <memory>

#include "compressor/compress.h"
#include "decompressor/decompress.h"
#include "micro_inputs.h"
#include "model/model.h"
#include "reference/reference.h"
#include "vorek.h"

using namespace vorek::detail;

namespace {

// The tools' read and write size.
constexpr size_t kBlock = size_t{1} << 18;

// Seconds per input byte, beside the bytes per second that SetBytesProcessed gives.
benchmark::Counter per_byte(size_t bytes_per_iteration) {
    return benchmark::Counter(static_cast<double>(bytes_per_iteration),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const Bytes& input_named(int which) {
    static const Bytes random_1mb = random_bytes(1000000, 1);
    return which == 0 ? book1() : random_1mb;
}
const char* const kInputNames[] = {"book1", "random_1MB"};

// Takes the bit writer's bytes and counts them.
void count_bytes(void* context, const unsigned char*, size_t n) { *static_cast<size_t*>(context) += n; }

// Gives the stream's bytes from the start again after a rewind.
struct StreamSource {
    const Bytes* stream;
    size_t pos;
};

size_t read_stream(void* context, unsigned char* out, size_t n) {
    StreamSource& s = *static_cast<StreamSource*>(context);
    size_t k = n < s.stream->size() - s.pos ? n : s.stream->size() - s.pos;
    for (size_t i = 0; i < k; ++i) out[i] = (*s.stream)[s.pos + i];
    s.pos += k;
    return k;
}

// The tools' loop: the input in blocks, the output through one block that
// is emptied whenever it is full.  Gives the stream's length; `result` is
// the end's.
size_t encode_in_blocks(vorek_encoder* enc, const Bytes& input, unsigned char* block, vorek_result& result) {
    vorek_encoder_reset(enc);
    size_t written = 0;
    vorek_output out{block, kBlock, 0};
    for (size_t at = 0; at < input.size(); at += kBlock) {
        vorek_input in{input.data() + at, input.size() - at < kBlock ? input.size() - at : kBlock, 0};
        while (in.pos < in.size) {
            result = vorek_encode(enc, &in, &out);
            if (result != VOREK_OK) return written + out.pos;
            if (in.pos < in.size || out.pos == out.size) {
                written += out.pos;
                out.pos = 0;
            }
        }
    }
    do {
        result = vorek_encode_end(enc, &out);
        written += out.pos;
        out.pos = 0;
    } while (result == VOREK_MORE_OUTPUT);
    return written;
}

// The same for the decoder.  Gives the count of decoded bytes.
size_t decode_in_blocks(vorek_decoder* dec, const Bytes& stream, unsigned char* block, vorek_result& result) {
    vorek_decoder_reset(dec);
    size_t written = 0;
    vorek_output out{block, kBlock, 0};
    for (size_t at = 0; at < stream.size(); at += kBlock) {
        vorek_input in{stream.data() + at, stream.size() - at < kBlock ? stream.size() - at : kBlock, 0};
        while (in.pos < in.size) {
            result = vorek_decode(dec, &in, &out);
            if (result != VOREK_OK) return written + out.pos;
            if (in.pos < in.size || out.pos == out.size) {
                written += out.pos;
                out.pos = 0;
            }
        }
    }
    do {
        result = vorek_decode_end(dec, &out);
        written += out.pos;
        out.pos = 0;
    } while (result == VOREK_MORE_OUTPUT);
    return written;
}

// encode_symbol and the bit writer on the tree that book1 leaves behind,
// without updates: the cost of emitting one code word.
void BM_encode_symbol(benchmark::State& state) {
    const Bytes& text = book1();
    if (text.empty()) {
        state.SkipWithError("book1 not found; set VOREK_CORPUS_DIR");
        return;
    }
    auto m = std::make_unique<CodeModel>();
    auto w = std::make_unique<BitWriter>();
    warm_model(*m, text);
    size_t written = 0;
    ByteSink sink{&written, count_bytes};
    bit_writer_init(*w);
    size_t i = 0;
    for (auto _ : state) {
        encode_symbol(*m, *w, text[i], sink);
        if (++i == text.size()) i = 0;
    }
    if (failed(m->fault)) state.SkipWithError(m->fault.text);
    benchmark::DoNotOptimize(written);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_encode_symbol);

// decode_symbol and the bit reader on the same fixed tree, fed with the bits
// of compressed book1; the reader starts over when the stream ends.
void BM_decode_symbol(benchmark::State& state) {
    const Bytes& text = book1();
    if (text.empty()) {
        state.SkipWithError("book1 not found; set VOREK_CORPUS_DIR");
        return;
    }
    const Bytes stream = compress_bytes(text);
    if (stream.empty()) {
        state.SkipWithError("book1 does not compress");
        return;
    }
    auto m = std::make_unique<CodeModel>();
    auto r = std::make_unique<BitReader>();
    warm_model(*m, text);
    StreamSource source_state{&stream, 0};
    ByteSource source{&source_state, read_stream};
    bit_reader_init(*r);
    for (auto _ : state) {
        r->first_bit = 1;
        r->end_seen = 0;
        benchmark::DoNotOptimize(decode_symbol(*m, *r, source));
        if (r->end_seen || r->bits_left <= 0) {
            state.PauseTiming();
            source_state.pos = 0;
            bit_reader_init(*r);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_decode_symbol);

// vorek_encode in blocks: code word and update for every byte, end of stream.
void BM_compress_stream(benchmark::State& state) {
    const Bytes& input = input_named(static_cast<int>(state.range(0)));
    state.SetLabel(kInputNames[state.range(0)]);
    if (input.empty()) {
        state.SkipWithError("input not found; set VOREK_CORPUS_DIR");
        return;
    }
    vorek_encoder* enc = vorek_encoder_create();
    auto block = std::make_unique<unsigned char[]>(kBlock);
    size_t out_size = 0;
    vorek_result result = VOREK_OK;
    for (auto _ : state) out_size = encode_in_blocks(enc, input, block.get(), result);
    vorek_encoder_free(enc);
    if (result != VOREK_OK) {
        state.SkipWithError(result == VOREK_E_GAP ? "input falls into the format's gap" : vorek_result_message(result));
        return;
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    state.counters["per_byte"] = per_byte(input.size());
    state.counters["bits_per_byte"] = 8.0 * out_size / input.size();
}
BENCHMARK(BM_compress_stream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// vorek_decode in blocks: bit walk, write and update for every byte, end
// detection.  Rates count the bytes written, as for compress_stream.
void BM_decompress_stream(benchmark::State& state) {
    const Bytes& input = input_named(static_cast<int>(state.range(0)));
    state.SetLabel(kInputNames[state.range(0)]);
    if (input.empty()) {
        state.SkipWithError("input not found; set VOREK_CORPUS_DIR");
        return;
    }
    const Bytes stream = compress_bytes(input);
    if (stream.empty() || decompress_bytes(stream) != input) {
        state.SkipWithError("the stream does not decode back to its input");
        return;
    }
    vorek_decoder* dec = vorek_decoder_create();
    auto block = std::make_unique<unsigned char[]>(kBlock);
    size_t out_size = 0;
    vorek_result result = VOREK_OK;
    for (auto _ : state) out_size = decode_in_blocks(dec, stream, block.get(), result);
    vorek_decoder_free(dec);
    if (result != VOREK_OK || out_size != input.size()) {
        state.SkipWithError("the streaming decoder does not give the input back");
        return;
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    state.counters["per_byte"] = per_byte(input.size());
}
BENCHMARK(BM_decompress_stream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
