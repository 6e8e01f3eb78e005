// vorek_bench_model_work: what the model's update must do for a file, counted
// on the step-by-step form, so that the instructions the benchmark measures
// can be set against the work they pay for.
//
//   vorek_bench_model_work FILE
//
// Prints the bytes, the first occurrences, the increments of 1 and the
// exchanges of subtrees at first occurrences, and the exchanges of the other
// bytes.  Every exchange runs the child-order pass on two parents.  The first
// byte of a file is counted apart: the library lays its model down at once.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/format.h"
#include "model/model.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

struct Work {
    uint64_t occurrences = 0;
    uint64_t increments = 0;  // of 1: the ramps' and the top-ups'
    uint64_t exchanges = 0;
};

void print(const char* what, const Work& w) {
    std::printf("%-28s %10llu %12llu %12llu", what, static_cast<unsigned long long>(w.occurrences),
                static_cast<unsigned long long>(w.increments), static_cast<unsigned long long>(w.exchanges));
    if (w.occurrences)
        std::printf(" %12.1f", static_cast<double>(w.exchanges) / static_cast<double>(w.occurrences));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    for (int c; (c = std::getc(f)) != EOF;) data.push_back(static_cast<unsigned char>(c));
    std::fclose(f);

    auto m = std::make_unique<CodeModel>();
    model_init(*m);
    Work first_byte, first, other;
    for (size_t i = 0; i < data.size(); ++i) {
        const int b = data[i];
        const uint64_t exchanges = m->tree_changes;
        const int64_t root_weight = m->root->weight;
        const bool new_value = m->unseen_count != 0 && !m->seen[b];
        Work& w = i == 0 ? first_byte : new_value ? first : other;
        update_symbol_reference(*m, b);
        if (failed(m->fault)) {
            std::fprintf(stderr, "the model stopped at byte %zu: %s", i, m->fault.text);
            return 1;
        }
        ++w.occurrences;
        w.exchanges += m->tree_changes - exchanges;
        // Every increment climbs to the root: a first occurrence's root
        // gains its increments of 1 and the leaf's last kSeenIncrement.
        if (new_value) w.increments += static_cast<uint64_t>(m->root->weight - root_weight - kSeenIncrement);
    }
    std::printf("%zu bytes, %d values unseen at the end\n", data.size(), m->unseen_count);
    std::printf("%-28s %10s %12s %12s %12s\n", "", "bytes", "increments", "exchanges", "per byte");
    print("the first byte", first_byte);
    print("first occurrences after it", first);
    print("the other bytes", other);
    return 0;
}
