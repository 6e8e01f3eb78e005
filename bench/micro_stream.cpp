// Micro-benchmarks of coding: code words alone on a fixed tree, and whole
// streams (code word plus update for every byte) through memory files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bit_reader.h"
#include "bit_writer.h"
#include "compress.h"
#include "decode.h"
#include "decompress.h"
#include "encode.h"
#include "micro_inputs.h"
#include "model.h"

namespace {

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

FILE* open_sink() {
    FILE* sink = std::fopen("/dev/null", "wb");
    if (!sink) {
        std::perror("/dev/null");
        std::exit(1);
    }
    return sink;
}

// encode_symbol and the bit writer on the tree that book1 leaves behind,
// without updates: the cost of emitting one code word.
void BM_encode_symbol(benchmark::State& state) {
    const Bytes& text = book1();
    if (text.empty()) {
        state.SkipWithError("book1 not found; set VOREK_CORPUS_DIR");
        return;
    }
    warm_model(text);
    FILE* sink = open_sink();
    bit_writer_init();
    size_t i = 0;
    for (auto _ : state) {
        encode_symbol(text[i], sink);
        if (++i == text.size()) i = 0;
    }
    std::fclose(sink);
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
    Bytes stream = compress_bytes(text);
    warm_model(text);
    FILE* in = fmemopen(stream.data(), stream.size(), "rb");
    bit_reader_init();
    for (auto _ : state) {
        reader.first_bit = 1;
        reader.end_seen = 0;
        benchmark::DoNotOptimize(decode_symbol(in));
        if (reader.end_seen || reader.bits_left <= 0) {
            state.PauseTiming();
            std::rewind(in);
            bit_reader_init();
            state.ResumeTiming();
        }
    }
    std::fclose(in);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_decode_symbol);

// compress_stream: read, code word and update for every byte, end of stream.
void BM_compress_stream(benchmark::State& state) {
    const Bytes& input = input_named(static_cast<int>(state.range(0)));
    state.SetLabel(kInputNames[state.range(0)]);
    if (input.empty()) {
        state.SkipWithError("input not found; set VOREK_CORPUS_DIR");
        return;
    }
    size_t out_size = 0;
    for (auto _ : state) out_size = compress_bytes(input).size();
    if (out_size == 0) {
        state.SkipWithError("input falls into the format's gap");
        return;
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    state.counters["per_byte"] = per_byte(input.size());
    state.counters["bits_per_byte"] = 8.0 * out_size / input.size();
}
BENCHMARK(BM_compress_stream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// decompress_stream: bit walk, write and update for every byte, end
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
    for (auto _ : state) benchmark::DoNotOptimize(decompress_bytes(stream).size());
    state.SetBytesProcessed(state.iterations() * input.size());
    state.counters["per_byte"] = per_byte(input.size());
}
BENCHMARK(BM_decompress_stream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
