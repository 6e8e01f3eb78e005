// The speed shortcuts against the step-by-step forms: the model that
// update_symbol leaves is, field by field, the one update_symbol_reference
// leaves, and the code table follows the tree; the decoder, whichever way
// it walks its code words (through the code table or from the root),
// decodes what the step-by-step reader
// decodes and leaves its model as the reference update does; and the
// encoder writes the step-by-step streams.
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "model/increment_climb.h"
#include "model/climb_below.h"
#include "model/code_table.h"
#include "decompressor/code_walk.h"
#include "model/fused_update.h"
#include "test_support.h"

using namespace vorek::detail;

namespace {

using vt::Bytes;

// ---- Inputs ------------------------------------------------------------------

Bytes random_bytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    return b;
}

// Few values much more often than the rest, as in text.
Bytes skewed_bytes(std::mt19937& rng, size_t n, int alphabet) {
    std::geometric_distribution<int> g(0.3);
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(g(rng) % alphabet);
    return b;
}

Bytes runs_of(std::mt19937& rng, size_t n) {
    Bytes b;
    while (b.size() < n) b.insert(b.end(), 1 + rng() % 500, static_cast<unsigned char>(rng() % 7));
    b.resize(n);
    return b;
}

// All 256 values once, in the order of `order`.
Bytes all_values(std::mt19937& rng, int order) {
    Bytes b(256);
    std::iota(b.begin(), b.end(), 0);
    if (order == 1) std::reverse(b.begin(), b.end());
    if (order == 2)
        for (int i = 0; i < 256; ++i) b[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    if (order >= 3) std::shuffle(b.begin(), b.end(), rng);
    return b;
}

// Stretches of `length` bytes, each of `values` values of its own, the
// first of them most often: the tree changes near its root at many bytes,
// as on some binary files, so that following it in the decoder's table
// costs more than walking.
Bytes shifting_bytes(std::mt19937& rng, size_t n, unsigned values, int length) {
    Bytes b;
    while (b.size() < n) {
        unsigned char set[4];
        for (unsigned i = 0; i < values; ++i) set[i] = static_cast<unsigned char>(rng());
        for (int i = 0; i < length; ++i) b.push_back(set[std::min(rng() % values, rng() % values)]);
    }
    b.resize(n);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> inputs() {
    std::mt19937 rng(20000110);
    std::vector<Bytes> v;
    v.push_back({});
    v.push_back({0});
    v.push_back({255});
    for (int order = 0; order < 24; ++order) v.push_back(all_values(rng, order));
    // All values, each followed by repeats of itself or of earlier ones.
    for (int t = 0; t < 6; ++t) {
        Bytes order = all_values(rng, 3 + t), b;
        for (size_t i = 0; i < order.size(); ++i) {
            b.push_back(order[i]);
            for (unsigned k = rng() % 4; k > 0; --k) b.push_back(order[rng() % (i + 1)]);
        }
        v.push_back(b);
    }
    for (int t = 0; t < 8; ++t) v.push_back(random_bytes(rng, 1 + rng() % 3000));
    for (int t = 0; t < 8; ++t) v.push_back(skewed_bytes(rng, 1 + rng() % 3000, 2 + t * 30));
    for (int t = 0; t < 4; ++t) v.push_back(runs_of(rng, 1 + rng() % 5000));
    return v;
}

// Long inputs whose parts alternate between a tree that changes at nearly
// every byte and one that hardly changes, so that the decoder puts its
// table aside and takes it up again, more than once.
std::vector<Bytes> long_inputs() {
    std::mt19937 rng(12);
    std::vector<Bytes> v;
    v.push_back(cat({random_bytes(rng, 90000), shifting_bytes(rng, 300000, 4, 3000), skewed_bytes(rng, 150000, 40),
                     random_bytes(rng, 80000), runs_of(rng, 90000), shifting_bytes(rng, 150000, 4, 3000),
                     random_bytes(rng, 30000)}));
    v.push_back(cat({skewed_bytes(rng, 70000, 12), random_bytes(rng, 140000), skewed_bytes(rng, 120000, 90)}));
    v.push_back(random_bytes(rng, 200000));
    v.push_back(cat({skewed_bytes(rng, 9000, 30), all_values(rng, 5), skewed_bytes(rng, 100000, 256)}));
    return v;
}

// ---- Models along the inputs ---------------------------------------------

// Updates `base` along each input and calls at(i) after about one byte in
// `every` and after each input's last byte, with base as that byte left it.
// A fatal failure in at() ends the walk, as it would end the test.
template <typename At>
void models_along_inputs(CodeModel& base, std::mt19937& rng, unsigned every, At at) {
    for (const Bytes& input : inputs()) {
        model_init(base);
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(base, input[i]);
            if (rng() % every != 0 && i + 1 != input.size()) continue;
            at(i);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// ---- Models, field by field --------------------------------------------------

int index_of(const CodeModel& m, const Node* n) { return n ? node_index(m, n) : -1; }

// -1 for none, the pool index for a pool cell, else a failure.
int cell_of(const CodeModel& m, const HeadCell* c) {
    if (!c) return -1;
    if (c >= m.cell_pool && c < m.cell_pool + kCellPoolSize) return static_cast<int>(c - m.cell_pool);
    ADD_FAILURE() << "a cell outside the pool";
    return -2;
}

// Every field of the model that the update defines: the nodes with their
// links and cells, the cells in use and on the free list, the leaves,
// root, list_start, the seen flags and the unseen count.
::testing::AssertionResult same_model(const CodeModel& a, const CodeModel& b) {
    for (int i = 0; i < kNodeCount; ++i) {
        const Node& x = a.nodes[i];
        const Node& y = b.nodes[i];
        auto differ = [i](const char* field, long long u, long long v) {
            return ::testing::AssertionFailure()
                   << "node " << i << ": " << field << " " << u << " against " << v;
        };
        if (x.weight != y.weight) return differ("weight", x.weight, y.weight);
        if (links(&x).symbol != links(&y).symbol) return differ("symbol", links(&x).symbol, links(&y).symbol);
        if (index_of(a, links(&x).left) != index_of(b, links(&y).left))
            return differ("left", index_of(a, links(&x).left), index_of(b, links(&y).left));
        if (index_of(a, links(&x).right) != index_of(b, links(&y).right))
            return differ("right", index_of(a, links(&x).right), index_of(b, links(&y).right));
        if (index_of(a, x.parent) != index_of(b, y.parent))
            return differ("parent", index_of(a, x.parent), index_of(b, y.parent));
        if (index_of(a, x.next) != index_of(b, y.next)) return differ("next", index_of(a, x.next), index_of(b, y.next));
        if (index_of(a, x.prev) != index_of(b, y.prev)) return differ("prev", index_of(a, x.prev), index_of(b, y.prev));
        if (cell_of(a, links(&x).head) != cell_of(b, links(&y).head))
            return differ("head", cell_of(a, links(&x).head), cell_of(b, links(&y).head));
        if (index_of(a, links(&x).head->node) != index_of(b, links(&y).head->node))
            return differ("the node its cell names", index_of(a, links(&x).head->node),
                          index_of(b, links(&y).head->node));
    }
    for (int c = 0; c < 256; ++c)
        if (index_of(a, a.leaf_of[c]) != index_of(b, b.leaf_of[c]))
            return ::testing::AssertionFailure() << "leaf_of[" << c << "]";
    if (index_of(a, a.root) != index_of(b, b.root)) return ::testing::AssertionFailure() << "root";
    if (index_of(a, a.list_start) != index_of(b, b.list_start))
        return ::testing::AssertionFailure() << "list_start " << index_of(a, a.list_start) << " against "
                                             << index_of(b, b.list_start);
    if (a.cell_pool_pos != b.cell_pool_pos) return ::testing::AssertionFailure() << "cell_pool_pos";
    const HeadCell* fa = a.free_cells;
    const HeadCell* fb = b.free_cells;
    for (int k = 0; fa || fb; ++k, fa = fa->next_free, fb = fb->next_free)
        if (!fa || !fb || cell_of(a, fa) != cell_of(b, fb))
            return ::testing::AssertionFailure() << "free_cells differ at place " << k;
    if (std::memcmp(a.seen, b.seen, sizeof a.seen) != 0) return ::testing::AssertionFailure() << "seen";
    if (a.unseen_count != b.unseen_count) return ::testing::AssertionFailure() << "unseen_count";
    if (a.tree_changes != b.tree_changes) return ::testing::AssertionFailure() << "tree_changes";
    if (a.fault.code != b.fault.code) return ::testing::AssertionFailure() << "fault";
    return ::testing::AssertionSuccess();
}

// ---- The tests ---------------------------------------------------------------

TEST(PerfShortcuts, UpdateMatchesReferenceFieldByField) {
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    for (const Bytes& input : all) {
        model_init(*fast);
        model_init(*reference);
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(*fast, input[i]);
            update_symbol_reference(*reference, input[i]);
            // Every byte while values are unseen; then now and then.
            if (reference->unseen_count != 0 || i % 211 == 0 || i + 1 == input.size()) {
                ASSERT_TRUE(same_model(*fast, *reference)) << "after byte " << i << " of an input of " << input.size();
            }
        }
        ASSERT_EQ(reference->fault.code, VOREK_OK) << reference->fault.text;
    }
}

// fused_room, one comparison with room for all rounds and the parent asked
// about only where that fails, against the limit chosen first, for every
// room around both limits, with the next as the parent and as another node.
template <int64_t Amount, int Rounds>
void check_fused_room() {
    constexpr int64_t total = Amount * Rounds;
    Node parent{}, other{};
    int passed = 0, narrow = 0;
    for (int64_t w : {int64_t{1}, int64_t{512}, int64_t{1024}, int64_t{777777}}) {
        for (int64_t room = -2; room <= total + 2; ++room) {
            for (Node* nx : {&parent, &other}) {
                nx->weight = w + room;
                bool chosen = nx->weight > w + (nx == &parent ? Amount : total);
                ASSERT_EQ((fused_room<Amount, Rounds>(nx, &parent, w)), chosen)
                    << "weight " << w << ", room " << room << (nx == &parent ? ", next the parent" : "");
                passed += chosen;
                narrow += chosen && room <= total;
            }
        }
    }
    EXPECT_GT(passed, 0);
    EXPECT_EQ(narrow, 4 * static_cast<int>(total - Amount));
}

TEST(PerfShortcuts, FusedRoomIsTheLimitOfItsNext) {
    check_fused_room<512, 2>();
    check_fused_room<512, 1>();
    check_fused_room<3, 4>();
}

// The code word of a leaf, walked from it to the root: bit k from the end
// in bit k, as CodeWordBits collects it, and its length.
struct WalkedCodeWord {
    uint64_t bits;
    int n;
};
WalkedCodeWord walked_code_word(const CodeModel& m, int c) {
    WalkedCodeWord w{0, 0};
    for (const Node* n = m.leaf_of[c]; n->parent; n = n->parent) {
        if (w.n < 64) w.bits |= static_cast<uint64_t>(links(n->parent).right == n) << w.n;
        ++w.n;
    }
    return w;
}

// The encoder keeps a byte's code word while tree_changes stands still:
// before every byte, each code word it holds as valid is the one walked
// from the tree, and the stream is the step-by-step writer's.  The inputs
// use many of the kept words.
TEST(PerfShortcuts, KeptCodeWordsAreThoseOfTheTree) {
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    long used = 0;
    for (const Bytes& input : all) {
        vt::Encoder e = vt::new_encoder();
        const KeptCodeWords& k = e->kept;
        for (size_t i = 0; i < input.size(); ++i) {
            for (int c = 0; c < 256; ++c) {
                if (k.at[c] != e->model.tree_changes) continue;
                WalkedCodeWord w = walked_code_word(e->model, c);
                ASSERT_EQ(k.n[c], w.n) << "byte " << c << " before byte " << i << " of an input of " << input.size();
                ASSERT_EQ(k.bits[c], w.bits) << "byte " << c << " before byte " << i << " of an input of " << input.size();
            }
            used += k.at[input[i]] == e->model.tree_changes;
            ASSERT_EQ(encode_bytes(*e, &input[i], 1), 1u);
            unsigned char out[256];
            while (drain_code_buffer(e->writer, out, sizeof out) != 0) {
            }
        }
        vt::Compressed reference = vt::compress_reference_bytes(input);
        vt::Compressed fast = vt::compress_bytes(input);
        ASSERT_TRUE(fast.stream == reference.stream) << "input of " << input.size();
    }
    EXPECT_GT(used, 1000);
}

// Where the first 8 bits lead from the root, and where each node stands:
// the code table as table_build would make it from the tree as it is,
// found by walks from the root for the entries and from each node's way
// up for the slots.
::testing::AssertionResult table_follows_tree(const CodeModel& m) {
    for (unsigned bits = 0; bits < 256; ++bits) {
        const Node* node = m.root;
        unsigned depth = 0;
        while (depth < 8 && is_internal(node)) node = child_of(node, (bits >> (7 - depth++)) & 1);
        if (m.table_node[bits] != node || m.table_depth[bits] != depth)
            return ::testing::AssertionFailure() << "entry " << bits << ": node " << index_of(m, m.table_node[bits])
                                                 << " at depth " << int{m.table_depth[bits]} << ", the tree's "
                                                 << index_of(m, node) << " at " << depth;
    }
    for (int k = 0; k < kNodeCount; ++k) {
        unsigned path = 0, depth = 0;
        for (const Node* c = &m.nodes[k]; c->parent; c = c->parent)
            path |= (links(c->parent).right == c ? 1u : 0u) << depth++;
        const uint16_t want = depth <= 8 ? table_slot_of(path << (8 - depth), depth) : kNoSlot;
        if (m.table_slot[k] != want)
            return ::testing::AssertionFailure() << "node " << k << " at depth " << depth << ": slot " << m.table_slot[k]
                                                 << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

// With the code table kept, both forms of the update keep it in step with
// the tree at every byte, through first occurrences, runs and random
// bytes, and the model is otherwise the same as without it.
TEST(PerfShortcuts, CodeTableFollowsEveryUpdate) {
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    for (const Bytes& input : all) {
        model_init(*fast);
        model_init(*reference);
        model_init(*plain);
        for (CodeModel* m : {fast.get(), reference.get()}) {
            table_build(*m);
            m->keep_table = true;
            ASSERT_TRUE(table_follows_tree(*m));
        }
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(*fast, input[i]);
            update_symbol_reference(*reference, input[i]);
            update_symbol(*plain, input[i]);
            ASSERT_TRUE(table_follows_tree(*fast)) << "after byte " << i << " of an input of " << input.size();
            ASSERT_TRUE(table_follows_tree(*reference)) << "after byte " << i << " of an input of " << input.size();
        }
        ASSERT_TRUE(same_model(*fast, *plain)) << "input of " << input.size();
        ASSERT_TRUE(same_model(*reference, *plain)) << "input of " << input.size();
    }
}

// The decoder's walk tells a leaf by its left link (has_children in
// code_walk.h), and after the code table by its record's place
// (is_leaf_record): in every model that the updates reach, a node has both
// children when its symbol says internal and none when it names a byte,
// the leaves are the last records, each with its byte (leaf_record, which
// the encoder uses), and the root has children.
TEST(PerfShortcuts, LeavesAloneHaveNoChildren) {
    auto m = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    long checked = 0;
    for (const Bytes& input : all) {
        model_init(*m);
        for (size_t i = 0; i <= input.size(); ++i) {
            if (i == 0 || m->unseen_count != 0 || i % 97 == 0 || i == input.size()) {
                for (const Node& n : m->nodes) {
                    bool internal = is_internal(&n);
                    ASSERT_EQ(links(&n).left != nullptr, internal)
                        << "node " << node_index(*m, &n) << " after byte " << i;
                    ASSERT_EQ(links(&n).right != nullptr, internal)
                        << "node " << node_index(*m, &n) << " after byte " << i;
                    ASSERT_EQ(has_children(&n), internal);
                    ASSERT_EQ(is_leaf_record(*m, &n), !internal) << "node " << node_index(*m, &n);
                    if (!internal) {
                        ASSERT_EQ(leaf_byte(*m, &n), links(&n).symbol) << "node " << node_index(*m, &n);
                    }
                }
                for (int b = 0; b < 256; ++b) ASSERT_EQ(leaf_record(*m, static_cast<unsigned char>(b)), m->leaf_of[b]);
                // walk_from takes its first step without the test.
                ASSERT_TRUE(has_children(m->root)) << "after byte " << i;
                ++checked;
            }
            if (i < input.size()) update_symbol(*m, input[i]);
        }
        ASSERT_EQ(m->fault.code, VOREK_OK) << m->fault.text;
    }
    EXPECT_GT(checked, 10000);
}

// The decoder's model after a whole stream, against the reference update over
// the same bytes, and its output against the input and the step-by-step
// reader's, whole and streamed.
TEST(PerfShortcuts, DecoderMatchesReferenceOnEveryInput) {
    std::mt19937 rng(31);
    std::vector<Bytes> all = inputs();
    for (const Bytes& b : long_inputs()) all.push_back(b);
    auto reference = std::make_unique<CodeModel>();
    for (const Bytes& input : all) {
        vt::Compressed fast_stream = vt::compress_bytes(input);
        vt::Compressed reference_stream = vt::compress_reference_bytes(input);
        ASSERT_EQ(fast_stream.ok, reference_stream.ok) << "input of " << input.size();
        ASSERT_TRUE(fast_stream.stream == reference_stream.stream) << "input of " << input.size();
        if (!fast_stream.ok) continue;
        const Bytes& s = fast_stream.stream;

        Bytes decoded = vt::decompress_bytes(s);
        ASSERT_TRUE(decoded == input) << "input of " << input.size();
        ASSERT_TRUE(vt::decompress_reference_bytes(s) == input) << "input of " << input.size();
        size_t chunk = 1 + rng() % 5000, space = 1 + rng() % 7000;
        ASSERT_TRUE(vt::decompress_streaming(s, chunk, space) == input)
            << "input of " << input.size() << " in chunks of " << chunk << ", space " << space;

        vt::Decoder d = vt::new_decoder();
        size_t big = 1 + rng() % 70000;
        vt::Streamed run = vt::decode_stream(d.get(), s, big, big);
        ASSERT_EQ(run.result, VOREK_OK);
        ASSERT_TRUE(run.bytes == input) << "input of " << input.size() << " in chunks of " << big;
        model_init(*reference);
        for (unsigned char c : input) update_symbol_reference(*reference, c);
        ASSERT_TRUE(same_model(d->model, *reference)) << "input of " << input.size();
    }
}

// The long inputs do make the decoder put its table aside and take it up
// again, so the tests above see both ways of walking.
TEST(PerfShortcuts, LongInputsSwitchTheTable) {
#ifdef VOREK_SMALL_BUFFERS
    // A few bytes of input at a time leave almost every code word to the
    // checked path near the end of the bytes held, which never consults the
    // table, so its switching is a matter of the normal build.
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    const Bytes input = long_inputs()[0];
    vt::Compressed c = vt::compress_bytes(input);
    ASSERT_TRUE(c.ok);
    vt::Decoder d = vt::new_decoder();
    // A unit of work a byte: the shifting stretches exceed it.
    d->table.work_limit = 4096;
    Bytes out(input.size() + 1);
    vorek_output o{out.data(), out.size(), 0};
    int aside = 0, taken_up = 0;
    bool was = d->model.keep_table;
    for (size_t pos = 0; pos < c.stream.size(); pos += 1024) {
        vorek_input in{c.stream.data() + pos, std::min<size_t>(1024, c.stream.size() - pos), 0};
        ASSERT_EQ(vorek_decode(d.get(), &in, &o), VOREK_OK);
        bool now = d->model.keep_table;
        aside += was && !now;
        taken_up += !was && now;
        was = now;
    }
    ASSERT_EQ(vorek_decode_end(d.get(), &o), VOREK_OK);
    EXPECT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(o.pos)) == input);
    EXPECT_GE(aside, 2);
    EXPECT_GE(taken_up, 2);
}

// Once every value is seen, both coders settle the climb's first node
// without branches through the windows after random bytes and with them
// after skewed ones; the streams are the step-by-step writer's and decode
// to the input either way.
TEST(PerfShortcuts, ClimbsChooseTheirSettleByTheInput) {
#ifdef VOREK_SMALL_BUFFERS
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    std::mt19937 rng(43);
    const Bytes input = cat({random_bytes(rng, 100000), skewed_bytes(rng, 100000, 256), random_bytes(rng, 100000)});
    // The choice in force at each thousand bytes of input.
    std::vector<bool> encoder_choices, decoder_choices;
    vt::Encoder e = vt::new_encoder();
    for (size_t pos = 0; pos < input.size(); pos += 1000) {
        ASSERT_EQ(encode_bytes(*e, &input[pos], 1000), 1000u);
        encoder_choices.push_back(e->branch_free);
        unsigned char out[4096];
        while (drain_code_buffer(e->writer, out, sizeof out) != 0) {
        }
    }
    vt::Compressed c = vt::compress_bytes(input);
    ASSERT_TRUE(c.stream == vt::compress_reference_bytes(input).stream);
    vt::Decoder d = vt::new_decoder();
    Bytes out(input.size() + 1);
    vorek_output o{out.data(), out.size(), 0};
    for (size_t pos = 0; pos < c.stream.size(); pos += 100) {
        vorek_input in{c.stream.data() + pos, std::min<size_t>(100, c.stream.size() - pos), 0};
        ASSERT_EQ(vorek_decode(d.get(), &in, &o), VOREK_OK);
        while (decoder_choices.size() < o.pos / 1000) decoder_choices.push_back(d->table.branch_free);
    }
    ASSERT_EQ(vorek_decode_end(d.get(), &o), VOREK_OK);
    ASSERT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(o.pos)) == input);
    // In thousands of bytes: 0 to 100 random, 100 to 200 skewed, 200 on random
    // again; early in the skewed part the tree still changes often.
    for (const std::vector<bool>* choices : {&encoder_choices, &decoder_choices}) {
        const std::vector<bool>& v = *choices;
        ASSERT_GE(v.size(), 290u);
        for (size_t k = 20; k < 95; ++k) EXPECT_TRUE(v[k]) << k;
        for (size_t k = 140; k < 195; ++k) EXPECT_FALSE(v[k]) << k;
        for (size_t k = 230; k < 290; ++k) EXPECT_TRUE(v[k]) << k;
    }
}

// Where the encoder keeps the code table (in the windows of a tree that
// changes often) a leaf at depth 8 or less has its code word from the
// table and a deeper one from the climb, which keeps the table in step all
// the same: the stream is the step-by-step writer's, the table is the
// tree's at every thousandth byte, and both kinds of leaves are met with
// the table kept.  With a low limit of the table's work it is also put
// aside and taken up again, with the same stream.  A reset then leaves
// nothing of it behind.
TEST(PerfShortcuts, EncoderCodeWordsFromTheTable) {
    std::mt19937 rng(45);
    // 16 values take half of the bytes and the other 240 share the rest:
    // their leaves lie below depth 8, and the tree still changes often.
    Bytes mixed(60000);
    for (unsigned char& b : mixed) b = static_cast<unsigned char>(rng() % 2 ? rng() % 16 : 16 + rng() % 240);
    const Bytes input = cat({random_bytes(rng, 60000), mixed, random_bytes(rng, 30000)});
    const Bytes expected = vt::compress_reference_bytes(input).stream;
    for (uint32_t limit : {uint32_t{16 * 4096}, uint32_t{256}}) {
        vt::Encoder e = vt::new_encoder();
        e->table_work_limit = limit;
        // Rests of 1 window and more, so that the trials come often.
        e->table_rest = table_rest_of(1);
        Bytes stream(vorek_compress_bound(input.size()));
        vorek_output o{stream.data(), stream.size(), 0};
        long shallow = 0, deep = 0, taken_up = 0, aside = 0;
        bool was = false;
        for (size_t pos = 0; pos < input.size(); ++pos) {
            const CodeModel& m = e->model;
            if (m.keep_table) {
                const uint16_t slot = m.table_slot[node_index(m, m.leaf_of[input[pos]])];
                (slot == kNoSlot ? deep : shallow) += 1;
                if (pos % 1000 == 0) {
                    ASSERT_TRUE(table_follows_tree(m)) << "byte " << pos << ", limit " << limit;
                }
            }
            taken_up += !was && m.keep_table;
            aside += was && !m.keep_table;
            was = m.keep_table;
            vorek_input in{&input[pos], 1, 0};
            ASSERT_EQ(vorek_encode(e.get(), &in, &o), VOREK_OK);
            ASSERT_EQ(in.pos, 1u);
        }
        ASSERT_EQ(vorek_encode_end(e.get(), &o), VOREK_OK);
        EXPECT_TRUE(Bytes(stream.begin(), stream.begin() + static_cast<long>(o.pos)) == expected) << "limit " << limit;
        if (limit == 256) {
            EXPECT_GE(aside, 2);
            EXPECT_GE(taken_up, 3);
            EXPECT_GT(shallow, 1000);
        } else {
            EXPECT_GT(shallow, 50000);
            EXPECT_GT(deep, 1000);
            // A reset with the table kept starts the next stream without it.
            ASSERT_TRUE(e->model.keep_table);
            vorek_encoder_reset(e.get());
            EXPECT_FALSE(e->model.keep_table);
            EXPECT_EQ(vt::hex(vt::encode_stream(e.get(), mixed, mixed.size(), 1 << 20).bytes),
                      vt::hex(vt::compress_reference_bytes(mixed).stream));
        }
    }
}

// The code table between calls, as the decoder leaves it: while kept, it
// is the tree's, through first occurrences (after each of which it is
// built anew) and through its setting aside and taking up.
TEST(PerfShortcuts, DecoderTableIsTheTreesBetweenCalls) {
#ifdef VOREK_SMALL_BUFFERS
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[0]);
    all.push_back(long_inputs()[3]);
    std::mt19937 rng(8);
    long checks = 0, aside = 0;
    for (const Bytes& input : all) {
        vt::Compressed c = vt::compress_bytes(input);
        ASSERT_TRUE(c.ok);
        vt::Decoder d = vt::new_decoder();
        // A unit of work a byte: the shifting stretches exceed it.
        d->table.work_limit = 4096;
        Bytes out(input.size() + 1);
        vorek_output o{out.data(), out.size(), 0};
        for (size_t pos = 0; pos < c.stream.size();) {
            size_t chunk = std::min<size_t>(64 + rng() % 2000, c.stream.size() - pos);
            vorek_input in{c.stream.data() + pos, chunk, 0};
            ASSERT_EQ(vorek_decode(d.get(), &in, &o), VOREK_OK);
            pos += chunk;
            if (!d->model.keep_table) {
                ++aside;
                continue;
            }
            ++checks;
            ASSERT_TRUE(table_follows_tree(d->model)) << "at byte " << pos;
        }
        ASSERT_EQ(vorek_decode_end(d.get(), &o), VOREK_OK);
        ASSERT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(o.pos)) == input);
    }
    EXPECT_GT(checks, 100);
    EXPECT_GT(aside, 10);
}

// On bytes where the table never pays, each rest between putting it aside
// and taking it up again lasts twice as long as the one before; on a long
// stretch where it pays, once taken up, it stays in use; and where it
// fails again after that, the rest is the first one's again.
TEST(PerfShortcuts, TableRestsGrowWhileItFails) {
#ifdef VOREK_SMALL_BUFFERS
    GTEST_SKIP() << "the small-buffer build decodes through the checked path";
#endif
    std::mt19937 rng(21);
    // Runs of one value fail the table too, and do so even after the
    // skewed part, where stretches of four values no longer do.
    const Bytes input =
        cat({shifting_bytes(rng, 1000000, 4, 3000), skewed_bytes(rng, 300000, 20), shifting_bytes(rng, 400000, 1, 5000)});
    vt::Compressed c = vt::compress_bytes(input);
    ASSERT_TRUE(c.ok);
    vt::Decoder d = vt::new_decoder();
    // A unit of work a byte: the shifting stretches exceed it.
    d->table.work_limit = 4096;
    Bytes out(input.size() + 1);
    vorek_output o{out.data(), out.size(), 0};
    std::vector<size_t> aside_at, taken_up_at;
    bool was = d->model.keep_table;
    for (size_t pos = 0; pos < c.stream.size(); pos += 512) {
        vorek_input in{c.stream.data() + pos, std::min<size_t>(512, c.stream.size() - pos), 0};
        ASSERT_EQ(vorek_decode(d.get(), &in, &o), VOREK_OK);
        bool now = d->model.keep_table;
        if (was && !now) aside_at.push_back(o.pos);
        if (!was && now) taken_up_at.push_back(o.pos);
        was = now;
    }
    ASSERT_EQ(vorek_decode_end(d.get(), &o), VOREK_OK);
    ASSERT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(o.pos)) == input);
    // The table is first taken up at the end of the first window.
    ASSERT_FALSE(taken_up_at.empty());
    EXPECT_LE(taken_up_at[0], 2u * 4096);
    taken_up_at.erase(taken_up_at.begin());
    // A rest of w windows, in bytes decoded: the table is put aside within
    // a window, whose rest counts as the first; and the windows count the
    // bytes of the runs only, not those decoded near the end of what each
    // call holds, which adds a small share.
    auto lasts = [](size_t bytes, size_t windows) {
        return bytes >= (windows - 1) * 4096 && bytes <= windows * 4096 * 9 / 8 + 4096;
    };
    // The rests that end in the first shifting part, each twice the one
    // before.
    ASSERT_GE(aside_at.size(), taken_up_at.size());
    size_t up = 0;
    for (size_t windows = 16; up < taken_up_at.size() && taken_up_at[up] < 1000000; ++up, windows = std::min<size_t>(2 * windows, 128))
        EXPECT_TRUE(lasts(taken_up_at[up] - aside_at[up], windows)) << "rest " << up << ": " << taken_up_at[up] - aside_at[up];
    EXPECT_GE(up, 3u);
    // Taken up in the skewed part, then put aside only in the last part,
    // where its first rest is the shortest again.
    ASSERT_LT(up, taken_up_at.size());
    EXPECT_GT(taken_up_at[up], 1000000u);
    EXPECT_LT(taken_up_at[up], 1300000u);
    ASSERT_LT(up + 1, aside_at.size());
    EXPECT_GT(aside_at[up + 1], 1300000u);
    ASSERT_LT(up + 1, taken_up_at.size());
    EXPECT_TRUE(lasts(taken_up_at[up + 1] - aside_at[up + 1], 16));
}

// A copy of `src` whose links point into the copy: a model holds links to
// its own nodes and cells.
void copy_model(CodeModel& dst, const CodeModel& src) {
    dst = src;
    auto node = [&](Node* n) { return n ? dst.nodes + (n - src.nodes) : nullptr; };
    auto cell = [&](HeadCell* c) {
        if (c >= src.cell_pool && c < src.cell_pool + kCellPoolSize) return dst.cell_pool + (c - src.cell_pool);
        return c == &src.spare_cell ? &dst.spare_cell : c;
    };
    for (const Node*& t : dst.table_node) t = node(const_cast<Node*>(t));
    std::vector<bool> in_use(kCellPoolSize);
    for (Node& n : dst.nodes) {
        links(&n).left = node(links(&n).left);
        links(&n).right = node(links(&n).right);
        n.parent = node(n.parent);
        n.next = node(n.next);
        n.prev = node(n.prev);
        links(&n).head = cell(links(&n).head);
        if (links(&n).head >= dst.cell_pool && links(&n).head < dst.cell_pool + kCellPoolSize)
            in_use[links(&n).head - dst.cell_pool] = true;
    }
    for (int i = 0; i < dst.cell_pool_pos; ++i) {
        HeadCell& c = dst.cell_pool[i];
        if (in_use[i])
            c.node = node(c.node);
        else
            c.next_free = c.next_free ? cell(c.next_free) : nullptr;
    }
    for (Node*& l : dst.leaf_of) l = node(l);
    dst.root = node(dst.root);
    dst.list_start = node(dst.list_start);
    dst.free_cells = dst.free_cells ? cell(dst.free_cells) : nullptr;
    dst.left_path.start = node(const_cast<Node*>(dst.left_path.start));
    dst.left_path.clean = node(const_cast<Node*>(dst.left_path.clean));
    dst.left_path.changed = node(dst.left_path.changed);
    dst.left_path.old_parent = node(dst.left_path.old_parent);
}

// While a value is unseen, every seen leaf weighs at least 1024 and every
// unseen one at most 512 plus the count of first occurrences so far, so
// the first node of the list, which weighs least, is never a seen leaf:
// fused_climb_seen reads a seen leaf's prev without a test.  Checked after
// every byte of varied inputs, the inputs with every value among them.
TEST(PerfShortcuts, SeenLeafIsNeverFirstWhileValuesAreUnseen) {
    auto m = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    long checked = 0;
    int64_t heaviest_unseen = 0;
    for (const Bytes& input : all) {
        model_init(*m);
        for (size_t i = 0; i < input.size() && m->unseen_count != 0; ++i) {
            update_symbol(*m, input[i]);
            if (m->unseen_count == 0) break;
            const int64_t first_occurrences = 256 - m->unseen_count;
            const Node* first = m->list_start;
            while (first->prev) first = first->prev;
            for (int c = 0; c < 256; ++c) {
                const Node* leaf = m->leaf_of[c];
                if (m->seen[c]) {
                    ASSERT_GE(leaf->weight, 1024) << "byte " << c << " after byte " << i;
                    ASSERT_NE(leaf, first) << "byte " << c << " after byte " << i;
                    ASSERT_NE(leaf->prev, nullptr) << "byte " << c << " after byte " << i;
                    ++checked;
                } else {
                    ASSERT_LE(leaf->weight, 512 + first_occurrences) << "byte " << c << " after byte " << i;
                    heaviest_unseen = std::max(heaviest_unseen, leaf->weight);
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
    // Top-ups do raise unseen leaves, some far past 1.
    EXPECT_GT(heaviest_unseen, 256);
}

// The fused climb of a repeated byte against the two increments it stands
// for, from models reached by varied inputs: where it passes, the model is
// the one two increment_weight(leaf, 512) leave, and it has visited the
// path from the leaf up, the root aside; where it stops, at the leaf or
// above, the model is as it was.
TEST(PerfShortcuts, FusedClimbIsTwoIncrementsOrNothing) {
    auto base = std::make_unique<CodeModel>();
    auto fused = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    int passed = 0, stopped_at_leaf = 0, stopped_above = 0;
    for (const Bytes& input : inputs()) {
        model_init(*base);
        for (size_t i = 0; i < input.size(); ++i) {
            const int c = input[i];
            if (base->unseen_count != 0 && base->seen[c]) {
                copy_model(*fused, *base);
                std::vector<int> visited, path;
                Node* stop = fused_climb<512, 2, true>(*fused, fused->leaf_of[c], [&](const Node* n, const Node* p) {
                    EXPECT_EQ(n->parent, p);
                    visited.push_back(node_index(*fused, n));
                });
                if (!stop) {
                    copy_model(*reference, *base);
                    increment_weight(*reference, reference->leaf_of[c], 512);
                    increment_weight(*reference, reference->leaf_of[c], 512);
                    ASSERT_TRUE(same_model(*fused, *reference)) << "byte " << i << " of an input of " << input.size();
                    for (const Node* n = base->leaf_of[c]; n->parent; n = n->parent) path.push_back(node_index(*base, n));
                    ASSERT_EQ(visited, path) << "byte " << i << " of an input of " << input.size();
                    ++passed;
                } else {
                    ASSERT_TRUE(same_model(*fused, *base)) << "byte " << i << " of an input of " << input.size();
                    (stop == fused->leaf_of[c] ? stopped_at_leaf : stopped_above) += 1;
                }
            }
            update_symbol_reference(*base, c);
        }
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(stopped_at_leaf, 10);
    EXPECT_GT(stopped_above, 10);
}

// The climbs that count the nodes to the root from the leaf's depth,
// against those that test each node for the root: from every leaf of
// models along the inputs, the same node stops a fused climb, the same
// nodes are visited, and each climb leaves the same model, moves and
// faults alike.  The same for the climb that settles its first node by
// selects, which takes a leaf at depth 8 up unrolled: such climbs that
// stop above the leaf at a node that moves are counted.
TEST(PerfShortcuts, CountedClimbsAreTheClimbs) {
    auto base = std::make_unique<CodeModel>();
    auto counted = std::make_unique<CodeModel>();
    auto tested = std::make_unique<CodeModel>();
    std::mt19937 rng(41);
    int fused = 0, moved = 0, depth_one = 0, balanced = 0, balanced_moved_above = 0;
    models_along_inputs(*base, rng, 64, [&](size_t i) {
        for (int c = 0; c < 256; ++c) {
            size_t depth = 0;
            for (const Node* n = base->leaf_of[c]; n->parent; n = n->parent) ++depth;
            depth_one += depth == 1;
            std::vector<int> seen_counted, seen_tested;
            if (base->unseen_count != 0 && base->seen[c]) {
                copy_model(*counted, *base);
                copy_model(*tested, *base);
                Node* a = fused_climb<512, 2, true, true>(
                    *counted, counted->leaf_of[c], [&](const Node* n, const Node*) { seen_counted.push_back(node_index(*counted, n)); },
                    depth);
                Node* b = fused_climb<512, 2, true>(*tested, tested->leaf_of[c], [&](const Node* n, const Node*) {
                    seen_tested.push_back(node_index(*tested, n));
                });
                ASSERT_EQ(index_of(*counted, a), index_of(*tested, b)) << "byte " << c << " after byte " << i;
                ASSERT_EQ(seen_counted, seen_tested) << "byte " << c << " after byte " << i;
                ASSERT_TRUE(same_model(*counted, *tested)) << "byte " << c << " after byte " << i;
                ++fused;
            }
            copy_model(*counted, *base);
            copy_model(*tested, *base);
            seen_counted.clear();
            seen_tested.clear();
            auto none = [](const Node*) {};
            const bool a = increment_climb<1024, true>(
                *counted, counted->leaf_of[c], [&](const Node* n, const Node*) { seen_counted.push_back(node_index(*counted, n)); },
                none, depth);
            const bool b = increment_climb<1024>(
                *tested, tested->leaf_of[c], [&](const Node* n, const Node*) { seen_tested.push_back(node_index(*tested, n)); },
                none);
            ASSERT_EQ(a, b) << "byte " << c << " after byte " << i;
            ASSERT_EQ(seen_counted, seen_tested) << "byte " << c << " after byte " << i;
            ASSERT_TRUE(same_model(*counted, *tested)) << "byte " << c << " after byte " << i;
            moved += counted->tree_changes != base->tree_changes;

            copy_model(*counted, *base);
            seen_counted.clear();
            const bool selects = increment_climb<1024, true, true>(
                *counted, counted->leaf_of[c], [&](const Node* n, const Node*) { seen_counted.push_back(node_index(*counted, n)); },
                none, depth);
            ASSERT_EQ(selects, b) << "byte " << c << " after byte " << i;
            ASSERT_EQ(seen_counted, seen_tested) << "byte " << c << " after byte " << i;
            ASSERT_TRUE(same_model(*counted, *tested)) << "byte " << c << " after byte " << i;
            if (depth == kBalancedDepth) {
                ++balanced;
                const Node* leaf = base->leaf_of[c];
                balanced_moved_above += leaf->next->weight != leaf->weight && counted->tree_changes != base->tree_changes;
            }
        }
    });
    EXPECT_GT(fused, 1000);
    EXPECT_GT(moved, 1000);
    EXPECT_GT(depth_one, 0);
    EXPECT_GT(balanced, 1000);
    EXPECT_GT(balanced_moved_above, 10);
}

// The child-order pass against its rule written out plainly, at every
// internal node of models reached by varied inputs: the walk from
// list_start makes each node on the way its parent's left child, then the
// node's children are exchanged when the right depth of the right one
// exceeds the left depth of the left one, or when that left depth is not 0
// and the right one's index is lower.
void plain_child_order(CodeModel& m, Node* node) {
    for (Node* x = m.list_start; x; x = x->parent) {
        Node* p = x->parent;
        if (p && links(p).left != x) {
            links(p).right = links(p).left;
            links(p).left = x;
        }
    }
    Node* r = links(node).right;
    Node* l = links(node).left;
    if (!r || !l) return;
    int rs = 0, ls = 0;
    for (const Node* n = r; links(n).right; n = links(n).right) ++rs;
    for (const Node* n = l; links(n).left; n = links(n).left) ++ls;
    if (rs > ls || (ls != 0 && node_index(m, r) < node_index(m, l))) {
        links(node).left = r;
        links(node).right = l;
    }
}

TEST(PerfShortcuts, ChildOrderMatchesItsRule) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::mt19937 rng(77);
    int exchanged = 0, kept = 0;
    models_along_inputs(*base, rng, 64, [&](size_t i) {
        for (int k = 0; k < 255; ++k) {
            copy_model(*fast, *base);
            copy_model(*plain, *base);
            order_children(*fast, &fast->nodes[k]);
            plain_child_order(*plain, &plain->nodes[k]);
            ASSERT_TRUE(same_model(*fast, *plain)) << "node " << k << " after byte " << i;
            (node_index(*fast, links(&fast->nodes[k]).left) == node_index(*base, links(&base->nodes[k]).left)
                 ? kept
                 : exchanged) += 1;
        }
    });
    // Both outcomes are seen often.
    EXPECT_GT(exchanged, 1000);
    EXPECT_GT(kept, 1000);
}

// The climb's exchange of a node with the last node of its block, against
// swap_subtrees and exchange_list_positions: at every node whose next has
// its weight, in models along the inputs, with the code table kept and
// not.  The last node is often the node's list neighbour
// and often not, and now and then its sibling; what is known of the left
// path comes out the same, and often changes; while it is known, the last
// node is often a leaf, which the climb tells from the path's start by its
// place.
TEST(PerfShortcuts, MoveToBlockEndIsTheExchange) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::mt19937 rng(31);
    int neighbours = 0, siblings = 0, apart = 0, path_touched = 0, leaf_ends = 0;
    models_along_inputs(*base, rng, 256, [&](size_t i) {
        base->keep_table = rng() % 2 == 0;
        if (base->keep_table) table_build(*base);
        for (int k = 1; k < kNodeCount; ++k) {
            const Node& n = base->nodes[k];
            if (!n.next || n.next->weight != n.weight) continue;
            copy_model(*fast, *base);
            copy_model(*plain, *base);
            // Both forms of the note: by the last node's place (the climbs'
            // move_to_block_end) and by its mark.
            const bool by_place = rng() % 2 == 0;
            Node* moved = &fast->nodes[k];
            ASSERT_TRUE(by_place ? move_to_block_end(*fast, moved) : move_to_block_end_inline<false>(*fast, moved))
                << fast->fault.text;
            Node* pn = &plain->nodes[k];
            Node* h = links(pn).head->node;
            swap_subtrees(*plain, h, pn);
            exchange_list_positions(h, pn);
            ASSERT_TRUE(same_model(*fast, *plain)) << "node " << k << " after byte " << i;
            const LeftPath& fl = fast->left_path;
            const LeftPath& pl = plain->left_path;
            ASSERT_TRUE(fl.holds == pl.holds && fl.change == pl.change && index_of(*fast, fl.clean) == index_of(*plain, pl.clean) &&
                        index_of(*fast, fl.changed) == index_of(*plain, pl.changed) &&
                        index_of(*fast, fl.old_parent) == index_of(*plain, pl.old_parent))
                << "what is known of the left path, node " << k << " after byte " << i;
            if (base->keep_table) {
                ASSERT_TRUE(table_follows_tree(*fast)) << "node " << k << " after byte " << i;
                ASSERT_TRUE(table_follows_tree(*plain)) << "node " << k << " after byte " << i;
            }
            const Node* bh = links(&base->nodes[k]).head->node;
            (bh == n.next ? neighbours : apart) += 1;
            siblings += bh->parent == n.parent;
            path_touched += base->left_path.holds && (!pl.holds || pl.change != base->left_path.change);
            leaf_ends += by_place && base->left_path.holds && is_leaf_record(*base, bh);
        }
    });
    EXPECT_GT(neighbours, 1000);
    EXPECT_GT(apart, 1000);
    EXPECT_GT(siblings, 100);
    EXPECT_GT(path_touched, 100);
    EXPECT_GT(leaf_ends, 1000);
}

// increment_climb from every node below the root, against
// increment_weight, from the models that varied inputs reach: the first
// node's settle, by branches and, with `BranchFree`, by selects, in each of
// its cases (alone or not, joining its next's block or not), with and
// without a prev, with an empty free list, and where the order check fails;
// and that of a first node that moves, joining the block after its new
// place or not.
template <int64_t Amount, bool BranchFree>
void check_climb_from_every_node(int64_t& alone_joins, int64_t& alone_only, int64_t& shared_joins,
                                 int64_t& shared_only, int64_t& no_prev, int64_t& empty_free, int64_t& fails,
                                 int64_t& moved_joins, int64_t& moved_only) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::mt19937 rng(37);
    models_along_inputs(*base, rng, 128, [&](size_t i) {
        for (int k = 0; k < kNodeCount; ++k) {
            const Node& n = base->nodes[k];
            if (!n.next) continue;
            const int64_t room = n.next->weight - n.weight;
            // Moves are many and each dear to check: one in eight.
            if (room == 0 && rng() % 8 != 0) continue;
            copy_model(*fast, *base);
            copy_model(*plain, *base);
            auto nothing = [](const Node*, const Node*) {};
            auto none = [](const Node*) {};
            const bool ok = increment_climb<Amount, false, BranchFree>(*fast, &fast->nodes[k], nothing, none);
            increment_weight(*plain, &plain->nodes[k], static_cast<int32_t>(Amount));
            ASSERT_EQ(ok, !failed(plain->fault)) << "node " << k << " after byte " << i;
            ASSERT_TRUE(same_model(*fast, *plain)) << "node " << k << " after byte " << i;
            if (room == 0) {
                // It moves to the end of its block, before the node after the block.
                const int64_t room_after = links(&n).head->node->next->weight - n.weight;
                if (room_after >= Amount) (room_after == Amount ? moved_joins : moved_only) += 1;
                continue;
            }
            if (room < Amount) {
                ++fails;
                continue;
            }
            const bool alone = !n.prev || n.prev->weight != n.weight;
            const bool joins = room == Amount;
            (alone ? (joins ? alone_joins : alone_only) : (joins ? shared_joins : shared_only)) += 1;
            no_prev += !n.prev;
            empty_free += !base->free_cells;
        }
    });
}

TEST(PerfShortcuts, ClimbsFirstSettleMatchesIncrement) {
    int64_t alone_joins = 0, alone_only = 0, shared_joins = 0, shared_only = 0, no_prev = 0, empty_free = 0,
            fails = 0, moved_joins = 0, moved_only = 0;
    check_climb_from_every_node<1024, false>(alone_joins, alone_only, shared_joins, shared_only, no_prev, empty_free,
                                             fails, moved_joins, moved_only);
    check_climb_from_every_node<1024, true>(alone_joins, alone_only, shared_joins, shared_only, no_prev, empty_free,
                                            fails, moved_joins, moved_only);
    check_climb_from_every_node<1, false>(alone_joins, alone_only, shared_joins, shared_only, no_prev, empty_free,
                                          fails, moved_joins, moved_only);
    check_climb_from_every_node<1, true>(alone_joins, alone_only, shared_joins, shared_only, no_prev, empty_free,
                                         fails, moved_joins, moved_only);
    EXPECT_GT(moved_joins, 100);
    EXPECT_GT(moved_only, 100);
    EXPECT_GT(alone_joins, 100);
    EXPECT_GT(alone_only, 100);
    EXPECT_GT(shared_joins, 100);
    EXPECT_GT(shared_only, 100);
    EXPECT_GT(no_prev, 10);
    EXPECT_GT(empty_free, 10);
    EXPECT_GT(fails, 100);
}

// A run of increments of 1 that holds back the gain of top's ancestors
// (climb_below.h) against as many calls of increment_weight, from the
// models that varied inputs reach, for values not seen yet, from the start
// of their ramp and from within it.  The run ends early where the path
// would leave top's subtree; both endings are seen often.
TEST(PerfShortcuts, HeldBackRunMatchesIncrements) {
    auto base = std::make_unique<CodeModel>();
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    std::mt19937 rng(41);
    int whole = 0, left_early = 0;
    for (const Bytes& input : inputs()) {
        model_init(*base);
        for (size_t i = 0; i <= input.size() && base->unseen_count > 0; ++i) {
            if (i > 0) update_symbol(*base, input[i - 1]);
            if (base->unseen_count == 0 || rng() % 4 != 0) continue;
            int b;
            do b = static_cast<int>(rng() % 256);
            while (base->seen[b]);
            copy_model(*fast, *base);
            copy_model(*reference, *base);
            Node* leaf = fast->leaf_of[b];
            for (unsigned r = rng() % 2 ? rng() % 400 : 0; r > 0 && leaf->weight <= 511; --r) {
                increment_weight(*fast, leaf, 1);
                increment_weight(*reference, reference->leaf_of[b], 1);
            }
            if (leaf->weight > 511) continue;
            const int64_t left = 512 - leaf->weight;
            Node* top = held_back_top(leaf, left);
            if (!top) continue;
            ASSERT_NE(top, fast->root);
            // The top passes for the rest of the ramp.
            const int64_t run = left;
            ASSERT_EQ(unit_steps(top, nullptr, left), run);
            const int64_t before = leaf->weight;
            ASSERT_TRUE(climb_run_below(*fast, leaf, top, run)) << fast->fault.text;
            const int64_t steps = leaf->weight - before;
            ASSERT_GE(steps, 1);
            ASSERT_LE(steps, run);
            for (int64_t k = 0; k < steps; ++k) increment_weight(*reference, reference->leaf_of[b], 1);
            ASSERT_TRUE(same_model(*fast, *reference)) << "value " << b << " after byte " << i << ", " << steps
                                                     << " of " << run << " increments";
            (steps < run ? left_early : whole) += 1;
        }
    }
    EXPECT_GT(whole, 1000);
    EXPECT_GT(left_early, 1000);
}

// The decoder settles drop_ok once for many code words; against the rule
// applied at every boundary, written out bit by bit, on bytes rich in 00,
// FF and 1 bits followed by 0 bits, where words that pass a 1 on are common.
int bit_of(const Bytes& buf, size_t i) { return (buf[i / 8] >> (7 - i % 8)) & 1; }

int drop_ok_word_by_word(const Bytes& buf, const std::vector<size_t>& starts, size_t end, int drop_ok) {
    for (size_t j = 0; j < starts.size(); ++j) {
        size_t start = starts[j];
        size_t stop = j + 1 < starts.size() ? starts[j + 1] : end;
        unsigned pos = static_cast<unsigned>(start % 8);
        uint64_t span = pos + (stop - start);
        unsigned head_or = 0;
        for (size_t i = start; i < start - pos + 8; ++i) head_or |= static_cast<unsigned>(bit_of(buf, i));
        unsigned tail_ones = 1;
        for (size_t i = stop - stop % 8; i < stop; ++i) tail_ones &= static_cast<unsigned>(bit_of(buf, i));
        drop_ok = drop_ok_at_end(span, pos, head_or, tail_ones, drop_ok);
    }
    return drop_ok;
}

TEST(PerfShortcuts, DropOkSettledOnceMatchesEveryBoundary) {
    std::mt19937 rng(99);
    int ones = 0, passed_on = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        Bytes buf(8 + rng() % 60);
        for (auto& b : buf) {
            unsigned r = rng() % 8;
            unsigned ones_then_zeros = (0xFF00u >> (1 + rng() % 7)) & 0xFFu;
            b = static_cast<unsigned char>(r < 2 ? 0x00 : r < 4 ? 0xFF : r < 7 ? ones_then_zeros : rng());
        }
        std::vector<size_t> starts;
        size_t bit = rng() % 8;
        size_t limit = 8 * buf.size() - 8;  // each boundary's byte is held
        while (true) {
            size_t n = 1 + (rng() % 4 == 0 ? rng() % 24 : rng() % 12);
            if (bit + n > limit) break;
            starts.push_back(bit);
            bit += n;
        }
        if (starts.empty()) continue;
        for (int d : {0, 1}) {
            int expected = drop_ok_word_by_word(buf, starts, bit, d);
            int got = drop_ok_after_words(buf.data(), starts.data(), static_cast<unsigned>(starts.size()), bit, d);
            ASSERT_EQ(got, expected) << "trial " << trial << ", drop_ok " << d << " at the start";
            ones += expected;
            // The last word alone, given drop_ok at its start.
            size_t last = starts.back();
            ASSERT_EQ(drop_ok_after_words(buf.data(), &last, 1, bit, d), drop_ok_word_by_word(buf, {last}, bit, d))
                << "trial " << trial << ", last word alone, drop_ok " << d;
        }
        bool passes = drop_ok_word_by_word(buf, {starts.back()}, bit, 0) != drop_ok_word_by_word(buf, {starts.back()}, bit, 1);
        passed_on += passes && drop_ok_word_by_word(buf, starts, bit, 0) == 1;
    }
    // Both values are common, and so are last words that pass on a 1.
    EXPECT_GT(ones, 1000);
    EXPECT_GT(passed_on, 40);
}

}  // namespace
