// The decoder's inner loop.  It reads 64-bit windows of its input buffer,
// looks up the first 8 bits of a code word in the model's code table,
// which follows every change of the tree, and climbs from the leaf that
// the walk reached.  Near the end of what it holds it goes bit by bit, and
// decodes only what is certain.
//
// Shortcuts here: proof / reference form / test
//   runs without bound checks: the margin (common/bounds.h) and decode_run's
//     batches / decompress_reference / Decode.DecoderReadsAnyBytesAlike,
//     Decode.DecoderMatchesReferenceOnEveryInput, tests/buffer_edges_test.cpp
//   drop_ok settled once a batch: the walk back of common/code_word.h
//     / get_bit / Decode.DropOkSettledOnceMatchesEveryBoundary
#include <algorithm>
#include <cstring>

#include "common/code_word.h"
#include "decompressor/code_walk.h"
#include "decompressor/decompress.h"
#include "model/code_table.h"
#include "model/fused_update.h"

namespace vorek::detail {

namespace {

constexpr size_t kMargin = kInputMargin;

// drop_ok at the boundary after the n-bit code word that starts at `start`,
// from the bits themselves: both ends of a code word that began in an
// earlier byte than the boundary's are whole bits of the file.  Reads the
// boundary's byte, so that byte must be held (the margin sees to that).
int drop_ok_after_bits(const unsigned char* buf, size_t start, size_t n, int drop_ok) {
    unsigned pos = static_cast<unsigned>(start % 8);
    unsigned next_pos = static_cast<unsigned>((start + n) % 8);
    unsigned before_boundary = (0xFF00u >> next_pos) & 0xFFu;  // the bits before it in its byte
    unsigned tail_ones = (buf[(start + n) / 8] & before_boundary) == before_boundary;
    unsigned head_or = (buf[start / 8] & (0xFFu >> pos)) != 0;
    return drop_ok_at_end(pos + n, pos, head_or, tail_ones, drop_ok);
}

// The same where the boundary may be the end of what is held: a boundary
// at the start of a byte never allows leaving a byte out, and has no bits
// before it to read.
int drop_ok_after_held_bits(const unsigned char* buf, size_t start, size_t n, int drop_ok) {
    if ((start + n) % 8 == 0) return 0;
    return drop_ok_after_bits(buf, start, n, drop_ok);
}

// With `Table`, the first 8 bits come from the model's code table.
template <bool Table>
inline Walk walk(vorek_decoder& d, const unsigned char* buf, size_t start) {
    if (!Table) return walk_from(d.model.root, buf, start);
    const uint64_t peek = load_be64(buf + start / 8) << (start % 8);
    const unsigned first = static_cast<unsigned>(peek >> 56);
    const Node* node = d.model.table_node[first];
    if (is_leaf_record(d.model, node)) return {node, d.model.table_depth[first]};
    // An internal node from the table lies at depth 8.  The peek marked
    // only here, where the walk goes on through it.
    return walk_on(node, mark(peek) << 8, 8, buf, start);
}

// The decoder looks at the table's work after each batch of a run rather
// than at the review, and puts it aside there (code_table.h's policy).
void put_table_aside(vorek_decoder& d) {
    d.model.keep_table = false;
    table_rest_begins(d.table.rest);
}

// Every kTableWindow bytes of the runs: the choice of the climb, and of
// the table.  At the end of a rest the table is taken up again, built
// anew.  Which way a code word is walked, and which way the first node
// settles, never changes the result, so none of this changes a decoding.
void review_table(vorek_decoder& d) {
    TableUse& t = d.table;
    CodeModel& m = d.model;
    // The work beyond the limit has put the table aside already.
    const bool table = table_review(t.rest, m.keep_table, false, true);
    if (table && !m.keep_table) table_build(m);
    m.keep_table = table;
    t.branch_free = settle_without_branches(m.tree_changes - t.tree_at, kTableWindow);
    t.tree_at = m.tree_changes;
    m.table_work = 0;
    t.window_left = kTableWindow;
}

// update_symbol for the run.  A first occurrence makes hundreds of small
// steps with their exchanges, which cost more to follow in the table than
// to build it anew after them.  The building does not count as work: a
// file has at most 256 first occurrences, each dearer than a building.
void first_occurrence_untracked(vorek_decoder& d, int32_t b) {
    CodeModel& m = d.model;
    const uint32_t work = m.table_work;
    m.keep_table = false;
    update_first_occurrence(m, b);
    table_build(m);
    m.keep_table = true;
    m.table_work = work;
}

// update_symbol_inline for the byte of `leaf`, the leaf that the walk
// reached, taken as it is: leaf_of[b] is that same record (model_init
// names each byte's leaf there and sets its symbol, and neither changes
// after it), so the climb starts without the loads of the symbol and of
// leaf_of, which would lie on its way from the walk's end.  `depth` is the
// leaf's, the bits the walk took, for the climbs that count.  With the
// table in use a first occurrence goes untracked.
template <bool Table, Seen Known = Seen::unknown, bool BranchFree = false>
VOREK_HOT_INLINE bool decoder_update(vorek_decoder& d, const Node* walked, int32_t b, size_t depth) {
    // The walk reads the tree through const links; the record is the model's own.
    Node* leaf = const_cast<Node*>(walked);
    return update_symbol_inline<true, Known, BranchFree>(d.model, leaf, b, depth, [&d, b] {
        if (Table)
            first_occurrence_untracked(d, b);
        else
            update_first_occurrence(d.model, b);
    });
}

// decoded: one byte written; last: one byte written, and the stream ends
// after it; end: the stream ended before a code word; wait: more input
// is needed.
enum class Step { decoded, last, end, wait };

// One code word near the end of what is held.  Until the input has ended,
// any byte held may be the last of the file: a code word that begins in
// the last byte held at a position other than 0 may be the end of the
// stream, and one that runs past the bytes held needs the bits after them,
// so both wait.  Once it has ended: a code word that begins in the last
// byte at a position other than 0, with drop_ok 0 and only 0 bits from
// there to the end of that byte, is the end of the stream; bits beyond the
// end of the file read as 1; and the stream ends after the code word that
// uses the file's last bit.
// Once the input has ended: true when the stream ends before the next
// code word, which needs no room for output to tell.
bool ends_here(const vorek_decoder& d) {
    const DecoderInput& s = d.input;
    const size_t total = 8 * s.len;
    const size_t start = s.bit;
    if (start >= total) return true;
    if (start + 7 < total) return false;
    unsigned last_byte = s.buf[start / 8];
    return (last_byte & (0xFFu >> (start % 8))) == 0 && d.drop_ok == 0;
}

Step decode_checked(vorek_decoder& d, unsigned char* out) {
    DecoderInput& s = d.input;
    const size_t total = 8 * s.len;  // bits held, from buf[0] on
    const size_t start = s.bit;
    if (!d.input_ended) {
        if (start + 7 >= total) return Step::wait;
    } else if (ends_here(d)) {
        return Step::end;
    }
    const Node* node = d.model.root;
    size_t i = start;
    while (is_internal(node)) {
        int bit = 1;
        if (i < total)
            bit = bit_at(s.buf, i);
        else if (!d.input_ended)
            return Step::wait;
        node = bit ? links(node).right : links(node).left;
        ++i;
    }
    *out = static_cast<unsigned char>(links(node).symbol);
    // As in the runs: a first occurrence's exchanges are not counted one by one.
    if (d.model.keep_table)
        decoder_update<true>(d, node, links(node).symbol, i - start);
    else
        decoder_update<false>(d, node, links(node).symbol, i - start);
    if (d.input_ended && i >= total) return Step::last;
    d.drop_ok = drop_ok_after_held_bits(s.buf, start, i - start, d.drop_ok);
    s.bit = i;
    return Step::decoded;
}

// Code words that begin before bit `limit` have the margin ahead of them.
// The run keeps its position, drop_ok and output in locals, which the
// model's updates cannot touch, and stores them when it stops.  It stops
// at the end of the table's review window at the latest; `Table` says
// whether the table is in use, which stays so through the run, `AllSeen`
// that every value has been seen (decoder_update), and `BranchFree` how the
// climbs settle their first node, as the last review chose.
template <bool Table, bool AllSeen, bool BranchFree = false>
VOREK_LINE_ALIGNED unsigned char* decode_run(vorek_decoder& d, unsigned char* out, unsigned char* const out_end,
                                             size_t limit) {
    const unsigned char* const buf = d.input.buf;
    size_t bit = d.input.bit;
    int drop_ok = d.drop_ok;
    // Bytes this run may decode: the room for output and what is left of
    // the table's review window, which counts every byte decoded (it is at
    // least 1 here, as is the room).
    unsigned char* const out_start = out;
    const uint32_t window_left = d.table.window_left;
    size_t budget = std::min(static_cast<size_t>(out_end - out), static_cast<size_t>(window_left));
    size_t starts[kDropOkSettle];
    bool ok = true;
    // The run goes in batches of at most kDropOkSettle code words, after each
    // of which drop_ok is settled from the starts kept; the count of the
    // starts kept is also that of the budget used.  No
    // code word has more than kMaxCodeWordBits bits, so word j of a batch
    // begins at most j * kMaxCodeWordBits bits after the batch: with k =
    // ceil((limit - bit) / kMaxCodeWordBits), the batch's first k words
    // begin before limit (j <= k - 1 < (limit - bit) / kMaxCodeWordBits),
    // and a batch of at most k words needs no test of the limit.  k >= 1,
    // as bit < limit at every batch's start.
    do {
        const size_t reach = (limit - bit + kMaxCodeWordBits - 1) / kMaxCodeWordBits;
        const size_t batch = std::min({budget, static_cast<size_t>(kDropOkSettle), reach});
        size_t* kept = starts;  // the next start's place
        size_t* const batch_end = starts + batch;
        // Each word is walked after the update of the one before, with no
        // test of what that changed: the table follows every change, and
        // the walk's loads do not wait on the update's results, so the
        // processor runs the two alongside.
        for (;;) {
            const Walk w = walk<Table>(d, buf, bit);
            *kept++ = bit;
            bit += w.depth;
            const int32_t b = leaf_byte(d.model, w.leaf);
            *out++ = static_cast<unsigned char>(b);
            const bool first = !AllSeen && !d.model.seen[b];
            if (!decoder_update<Table, AllSeen ? Seen::all : Seen::some_unseen, BranchFree>(d, w.leaf, b, w.depth)) {
                ok = false;
                break;
            }
            // The run goes on with every value seen, or no further.
            if (first && d.model.unseen_count == 0) break;
            if (kept == batch_end) break;
        }
        // The table's work is looked at after each batch: it may go beyond
        // the limit by a batch's work before it is put aside.
        if (Table && d.model.table_work > d.table.work_limit) put_table_aside(d);
        const unsigned count = static_cast<unsigned>(kept - starts);
        budget -= count;
        drop_ok = drop_ok_after_words(buf, starts, count, bit, drop_ok);
    } while (ok && budget != 0 && bit < limit && d.model.keep_table == Table &&
             (AllSeen || d.model.unseen_count != 0));
    d.table.window_left = window_left - static_cast<uint32_t>(out - out_start);
    d.input.bit = bit;
    d.drop_ok = drop_ok;
    return out;
}

// The run for the way the last review chose: the table kept or not, every
// value seen or not, and with every value seen, the first settle with or
// without branches (while a value is unseen, every climb settles with
// branches).  One dispatch rather than a table of functions, which would
// be the library's one writable object before relocation.
unsigned char* decode_run_chosen(vorek_decoder& d, unsigned char* out, unsigned char* const out_end, size_t limit) {
    const bool all_seen = d.model.unseen_count == 0;
    switch (d.model.keep_table << 2 | all_seen << 1 | (all_seen && d.table.branch_free)) {
        case 0b000: return decode_run<false, false>(d, out, out_end, limit);
        case 0b010: return decode_run<false, true>(d, out, out_end, limit);
        case 0b011: return decode_run<false, true, true>(d, out, out_end, limit);
        case 0b100: return decode_run<true, false>(d, out, out_end, limit);
        case 0b110: return decode_run<true, true>(d, out, out_end, limit);
        default: return decode_run<true, true, true>(d, out, out_end, limit);
    }
}

}  // namespace

// drop_ok at the boundary after the last of `count` code words that begin
// at starts[0..count) and end at the next start or, for the last, at `end`,
// given `drop_ok` at starts[0], by the walk back of code_word.h.  Every
// bit it reads lies in the buffer, as the bits of the words themselves do.
int drop_ok_after_words(const unsigned char* buf, const size_t* starts, unsigned count, size_t end, int drop_ok) {
    for (unsigned j = count; j-- > 0;) {
        size_t start = starts[j];
        size_t n = (j + 1 < count ? starts[j + 1] : end) - start;
        int if_0 = drop_ok_after_bits(buf, start, n, 0);
        int if_1 = drop_ok_after_bits(buf, start, n, 1);
        if (if_0 == if_1) return if_0;
    }
    return drop_ok;
}

// The input buffer is left as it is: no byte of it is read before it is
// filled, and clearing it is most of the cost of a start on a small file.
void decoder_init(vorek_decoder& d) {
    model_init(d.model);
    d.table = TableUse{};
    d.input.len = 0;
    d.input.bit = 0;
    d.drop_ok = 0;
    d.input_ended = false;
    d.done = false;
    d.table.window_left = kTableWindow;
    d.table.rest = table_rest_of(kTableFirstRest);
    d.table.work_limit = kTableWorkLimit;
    d.result = VOREK_OK;
}

size_t decode_held(vorek_decoder& d, unsigned char* out, size_t pos, size_t size) {
    DecoderInput& s = d.input;
    while (!d.done && !failed(d.model.fault)) {
        if (pos == size) {
            // Full: the end may still be told without a byte of room.
            if (d.input_ended && ends_here(d)) d.done = true;
            break;
        }
        if (s.bit / 8 + kMargin <= s.len) {
            if (d.table.window_left == 0) review_table(d);
            const size_t limit = 8 * (s.len - kMargin + 1);
            unsigned char* const at = out + pos;
            unsigned char* const out_end = out + size;
            unsigned char* end = decode_run_chosen(d, at, out_end, limit);
            pos = static_cast<size_t>(end - out);
            continue;
        }
        Step step = decode_checked(d, out + pos);
        if (step == Step::wait) break;
        if (step != Step::decoded) d.done = true;
        if (step != Step::end) ++pos;
    }
    return pos;
}

}  // namespace vorek::detail
