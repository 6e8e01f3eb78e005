// vorek_compress_bound against its proof and against the longest streams
// that inputs built to keep hitting the deepest leaves give.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "test_support.h"

namespace {

using vt::Bytes;

// The proof's sum (compress_bound.cpp) for n bytes, in bits, maximised
// over the count s of distinct values: the first occurrences' 8 + the
// ceil(log2 u) of the paths in U + U's depth, and the repeats' R (1 + log_phi
// s) + log_phi C(n-1, s-1).
double proof_bits(uint64_t n) {
    if (n == 0) return 0;
    const double log2_phi = std::log2((1 + std::sqrt(5.0)) / 2);
    const double u_depth = n > 1 ? std::floor(std::log2(2.0 * static_cast<double>(n) - 1) / log2_phi) : 0;
    auto log2_choose = [](double a, double b) {
        return (std::lgamma(a + 1) - std::lgamma(b + 1) - std::lgamma(a - b + 1)) / std::log(2.0);
    };
    double best = 0, first = 8;
    for (uint64_t s = 1; s <= std::min<uint64_t>(256, n); ++s) {
        if (s >= 2) first += std::ceil(std::log2(static_cast<double>(257 - s))) + u_depth;
        const double r = static_cast<double>(n - s);
        const double repeats =
            r > 0 ? r * (1 + std::log2(static_cast<double>(s)) / log2_phi) +
                        log2_choose(static_cast<double>(n - 1), static_cast<double>(s - 1)) / log2_phi
                  : 0;
        best = std::max(best, first + repeats);
    }
    return best;
}

// The bound covers the proof's sum at every size below 4096 and on a
// geometric run of sizes beyond, up to 2^44.
TEST(CompressBound, CoversItsProof) {
    std::vector<uint64_t> sizes;
    for (uint64_t n = 0; n < 4096; ++n) sizes.push_back(n);
    for (double n = 4096; n < 17592186044416.0; n *= 1.07) sizes.push_back(static_cast<uint64_t>(n));
    for (uint64_t n : sizes) {
        if (n > SIZE_MAX / 2) break;
        ASSERT_GE(8.0 * static_cast<double>(vorek_compress_bound(static_cast<size_t>(n))), proof_bits(n)) << n;
    }
    // The figures the header gives.
    EXPECT_EQ(vorek_compress_bound(1000000), 1567270u);
    EXPECT_LT(vorek_compress_bound(1000000), 1000000u * 1567u / 1000u + 300u);
}

// Sizes whose bound does not fit in a size_t give SIZE_MAX, and the bound
// never falls as the size grows.
TEST(CompressBound, SaturatesAndGrows) {
    EXPECT_EQ(vorek_compress_bound(SIZE_MAX), SIZE_MAX);
    EXPECT_EQ(vorek_compress_bound(SIZE_MAX / 3 * 2), SIZE_MAX);
    EXPECT_LT(vorek_compress_bound(SIZE_MAX / 2), SIZE_MAX);
    size_t last = 0;
    for (size_t n = 0; n < 70000; ++n) {
        size_t b = vorek_compress_bound(n);
        ASSERT_GE(b, last) << n;
        last = b;
    }
    for (size_t n = SIZE_MAX / 2 - 100000; n < SIZE_MAX / 2; n += 997) {
        size_t b = vorek_compress_bound(n);
        ASSERT_GE(b, last) << n;
        last = b;
    }
}

// The depth of every byte's leaf in the model's tree now.
void leaf_depths(const CodeModel& m, int depth[256]) {
    struct At {
        const Node* node;
        int depth;
    };
    At stack[kNodeCount];
    int top = 0;
    stack[top++] = {m.root, 0};
    while (top > 0) {
        At a = stack[--top];
        if (!is_internal(a.node)) {
            depth[leaf_byte(m, a.node)] = a.depth;
            continue;
        }
        stack[top++] = {links(a.node).left, a.depth + 1};
        stack[top++] = {links(a.node).right, a.depth + 1};
    }
}

// How the next byte is chosen: among the values below `values`, the one
// whose leaf is deepest, ties to the lightest leaf or to the lowest value;
// after a start of Fibonacci-shaped counts where `fibonacci` is set, so
// that the tree begins as deep as such counts make it.
struct Search {
    const char* name;
    int values;
    bool lightest;
    bool fibonacci;
    size_t length;
};

// An input built by the search, and the code bits after each byte, from
// the depths of the leaves in the model as the coders see it.
struct Built {
    Bytes input;
    std::vector<uint64_t> bits;  // bits[t]: code bits of the first t + 1 bytes
    size_t lemma_failures = 0;   // bytes whose leaf breaks (1) of compress_bound.cpp
};

// The proof's lemma (1) for the leaf of byte c, at depth d: the root weighs
// at least F(d+1) times the leaf and F(d) times the leaf's sibling.
bool lemma_holds(const CodeModel& m, int c, int d) {
    const Node* leaf = m.leaf_of[c];
    const Node* parent = leaf->parent;
    const Node* sibling = links(parent).left == leaf ? links(parent).right : links(parent).left;
    double f0 = 1, f1 = 1;  // F(d), F(d+1)
    for (int i = 1; i < d; ++i) {
        double f2 = f0 + f1;
        f0 = f1;
        f1 = f2;
    }
    return static_cast<double>(m.root->weight) >=
           f1 * static_cast<double>(leaf->weight) + f0 * static_cast<double>(sibling->weight);
}

Built build(const Search& s) {
    auto m = std::make_unique<CodeModel>();
    model_init(*m);
    Built b;
    uint64_t bits = 0;
    int depth[256];
    auto put = [&](int c) {
        leaf_depths(*m, depth);
        bits += static_cast<uint64_t>(depth[c]);
        if (!lemma_holds(*m, c, depth[c])) ++b.lemma_failures;
        b.input.push_back(static_cast<unsigned char>(c));
        b.bits.push_back(bits);
        update_symbol(*m, c);
    };
    if (s.fibonacci) {
        // Value v occurs F(v + 1) times, the rarest last, each run spread
        // through the others' so that no value is coded cheaply in a row.
        uint64_t count[20], f0 = 1, f1 = 1;
        for (int v = 19; v >= 0; --v) {
            count[v] = f0;
            uint64_t f2 = f0 + f1;
            f0 = f1;
            f1 = f2;
        }
        for (bool any = true; any;) {
            any = false;
            for (int v = 0; v < 20; ++v) {
                if (count[v] == 0) continue;
                put(v);
                --count[v];
                any = true;
            }
        }
    }
    while (b.input.size() < s.length) {
        leaf_depths(*m, depth);
        int best = 0;
        for (int c = 1; c < s.values; ++c) {
            if (depth[c] < depth[best]) continue;
            if (depth[c] > depth[best] || (s.lightest && m->leaf_of[c]->weight < m->leaf_of[best]->weight)) best = c;
        }
        put(best);
    }
    return b;
}

const Search kSearches[] = {
    {"deepest_lowest_value", 256, false, false, 40000},
    {"deepest_lightest", 256, true, false, 40000},
    {"deepest_of_255_values", 255, true, false, 40000},
    {"deepest_of_64_values", 64, true, false, 20000},
    {"fibonacci_then_deepest", 256, true, true, 60000},
    {"fibonacci_then_deepest_of_20", 20, true, true, 40000},
};

class CompressBoundSearch : public ::testing::TestWithParam<Search> {};

INSTANTIATE_TEST_SUITE_P(Table, CompressBoundSearch, ::testing::ValuesIn(kSearches),
                         [](const ::testing::TestParamInfo<Search>& info) { return std::string(info.param.name); });

// Every prefix of the built input stays within the bound (the stream of t
// bytes has ceil(bits / 8) bytes, or one less where the end rule leaves its
// last byte out), and the whole input's stream is as long as its bits say.
// The longest stream per input byte is printed for the record.
TEST_P(CompressBoundSearch, LongStreamsStayWithinTheBound) {
    const Search& s = GetParam();
    const Built b = build(s);
    EXPECT_EQ(b.lemma_failures, 0u);
    double worst = 0;
    size_t worst_at = 0;
    for (size_t t = 0; t < b.input.size(); ++t) {
        const uint64_t bytes = (b.bits[t] + 7) / 8;
        ASSERT_LE(bytes, vorek_compress_bound(t + 1)) << "after " << t + 1 << " bytes";
        const double ratio = static_cast<double>(b.bits[t]) / static_cast<double>(t + 1);
        if (ratio > worst) {
            worst = ratio;
            worst_at = t + 1;
        }
    }
    const vt::Compressed c = vt::compress_bytes(b.input);
    const uint64_t bytes = (b.bits.back() + 7) / 8;
    EXPECT_TRUE(c.stream.size() == bytes || c.stream.size() + 1 == bytes) << c.stream.size() << " for " << bytes;
    EXPECT_LE(c.stream.size(), vorek_compress_bound(b.input.size()));
    std::printf("  %s: longest %.3f bits a byte (after %zu bytes), %.3f over all %zu bytes\n", s.name, worst,
                worst_at, static_cast<double>(b.bits.back()) / static_cast<double>(b.input.size()), b.input.size());
}

}  // namespace
