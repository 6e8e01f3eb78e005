// Micro-benchmarks of the code model: a fresh model, the update in the
// steady state, and first occurrences.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "micro_inputs.h"
#include "model/model.h"

using namespace vorek::detail;

namespace {

// Each benchmark's model of its own, on the heap as in an encoder or decoder.
std::unique_ptr<CodeModel> new_model() { return std::make_unique<CodeModel>(); }

void BM_model_init(benchmark::State& state) {
    auto m = new_model();
    for (auto _ : state) {
        model_init(*m);
        benchmark::DoNotOptimize(m->root);
    }
}
BENCHMARK(BM_model_init);

// Once all 256 values have occurred every update is one increment of 1024;
// book1's bytes, in their order, keep the tree moving as in a real run.
void BM_update_symbol_all_seen(benchmark::State& state) {
    const Bytes& text = book1();
    if (text.empty()) {
        state.SkipWithError("book1 not found; set VOREK_CORPUS_DIR");
        return;
    }
    auto m = new_model();
    warm_model(*m, text);
    size_t i = 0;
    for (auto _ : state) {
        update_symbol(*m, text[i]);
        if (++i == text.size()) i = 0;
    }
    if (failed(m->fault)) state.SkipWithError(m->fault.text);
    benchmark::DoNotOptimize(m->root->weight);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_update_symbol_all_seen);

// 16 MiB of random bytes and a model warmed on their first half, as in the
// second half of a long random file: the tree is balanced and changes at
// about one byte in four.  The benchmarks take the second half in turn.
struct WarmRandom {
    Bytes bytes;
    size_t half;
    std::unique_ptr<CodeModel> model;
};

WarmRandom warm_random() {
    WarmRandom r;
    r.model = new_model();
    r.bytes = random_bytes(16 << 20, 20000110);
    r.half = r.bytes.size() / 2;
    model_init(*r.model);
    for (size_t i = 0; i < r.half; ++i) update_symbol(*r.model, r.bytes[i]);
    return r;
}

// BM_update_symbol_all_seen on random bytes.
void BM_update_symbol_random(benchmark::State& state) {
    const WarmRandom r = warm_random();
    CodeModel& m = *r.model;
    size_t i = r.half;
    for (auto _ : state) {
        update_symbol(m, r.bytes[i]);
        if (++i == r.bytes.size()) i = r.half;
    }
    if (failed(m.fault)) state.SkipWithError(m.fault.text);
    benchmark::DoNotOptimize(m.root->weight);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_update_symbol_random);

// What the update cannot do without on random bytes: the walk from each
// byte's leaf to the root that loads every node's list neighbours'
// weights, changing nothing.  The floor that the representation of the
// tree and the list sets for a climb.
void BM_neighbour_walk_random(benchmark::State& state) {
    const WarmRandom r = warm_random();
    size_t i = r.half;
    int64_t sum = 0;
    for (auto _ : state) {
        for (const Node* n = r.model->leaf_of[r.bytes[i]]; n; n = n->parent) {
            if (n->next) sum += n->next->weight;
            if (n->prev) sum += n->prev->weight;
        }
        if (++i == r.bytes.size()) i = r.half;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_neighbour_walk_random);

// Every byte value's first occurrence on a fresh model: the ramp of
// increments by 1, the top-up of the lightest nodes, the check.  Timed per
// first occurrence; the last value (which skips the ramp) is included.
void BM_update_symbol_first_occurrence(benchmark::State& state) {
    Bytes order = random_bytes(256, 7);
    // A fixed shuffle of 0..255, so the values do not arrive in tree order.
    Bytes values(256);
    for (int b = 0; b < 256; ++b) values[b] = static_cast<unsigned char>(b);
    for (int k = 255; k > 0; --k) std::swap(values[k], values[order[k] % (k + 1)]);
    auto m = new_model();
    for (auto _ : state) {
        state.PauseTiming();
        model_init(*m);
        state.ResumeTiming();
        for (unsigned char b : values) update_symbol(*m, b);
    }
    if (failed(m->fault)) state.SkipWithError(m->fault.text);
    benchmark::DoNotOptimize(m->root->weight);
    state.SetItemsProcessed(state.iterations() * 256);
    state.counters["per_first_occurrence"] =
        benchmark::Counter(256, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_update_symbol_first_occurrence);

// The first byte of any input: 511 increments on its leaf, 257 on the
// lightest nodes.
void BM_update_symbol_first_byte(benchmark::State& state) {
    auto m = new_model();
    for (auto _ : state) {
        state.PauseTiming();
        model_init(*m);
        state.ResumeTiming();
        update_symbol(*m, 'e');
    }
    if (failed(m->fault)) state.SkipWithError(m->fault.text);
    benchmark::DoNotOptimize(m->root->weight);
}
BENCHMARK(BM_update_symbol_first_byte);

}  // namespace
