// The decoder's inner loop.  It reads 64-bit windows of its input buffer,
// looks up the first 8 bits of a code word in a table whose entries stay
// valid until a link on their way from the root changes, and walks the next
// code word while the update of the current one runs.  Near the end of
// what it holds it goes bit by bit, and decodes only what is certain.
#include <algorithm>
#include <cstring>

#include "code_walk.h"
#include "decompress.h"
#include "fused_update.h"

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

// Entries are filled one at a time as they are needed, so a tree that
// changes at nearly every byte, as on random data, costs no more than
// walking it.
void fill_first_byte(vorek_decoder& d, unsigned bits) {
    const Node* node = d.model.root;
    unsigned char depth = 0;
    while (depth < 8 && is_internal(node)) node = child_of(node, (bits >> (7 - depth++)) & 1);
    FirstByteTable& t = d.first_byte;
    t.node[bits] = node;
    t.depth[bits] = depth;
    t.filled_at[bits] = d.model.prefix_changes[bits];
    // The count stops one past what the list holds, which says "too many".
    if (t.recent_count < FirstByteTable::kRecentFills) t.recent[t.recent_count] = static_cast<unsigned char>(bits);
    if (t.recent_count <= FirstByteTable::kRecentFills) ++t.recent_count;
}

// Code words between two settlings of drop_ok in a run.
constexpr unsigned kDropBatch = 256;

// With `Table`, the first 8 bits come from the first-byte table.
template <bool Table>
inline Walk walk(vorek_decoder& d, const unsigned char* buf, size_t start) {
    if (!Table) return walk_from(d.model.root, buf, start);
    const uint64_t peek = load_be64(buf + start / 8) << (start % 8);
    FirstByteTable& t = d.first_byte;
    unsigned first = static_cast<unsigned>(peek >> 56);
    if (t.filled_at[first] != d.model.prefix_changes[first]) {
        fill_first_byte(d, first);
        ++t.misses;
    }
    const Node* node = t.node[first];
    if (!is_internal(node)) return {node, t.depth[first]};
    // An internal node from the table lies at depth 8.  The peek marked
    // only here, where the walk goes on through it.
    return walk_on(node, mark(peek) << 8, 8, buf, start);
}

// Every entry made stale at once: each count moves on, and an entry is
// valid only while its count stands where it was filled, so no entry
// filled before this call is used again.  With that, the counting may stop
// for a while: whatever changed meanwhile, the entries are refilled from
// the tree as it then stands.
//
// Only the entries filled since the last such call can be valid: that call
// left every entry stale, a count never goes back, so an entry once stale
// stays so until it is filled again.  While they are few, moving on their
// counts alone does it (an entry filled twice has its count moved twice,
// which does as well).
void stale_all_entries(vorek_decoder& d) {
    FirstByteTable& t = d.first_byte;
    if (t.recent_count <= FirstByteTable::kRecentFills) {
        for (unsigned i = 0; i < t.recent_count; ++i) ++d.model.prefix_changes[t.recent[i]];
    } else {
#pragma GCC unroll 8
        for (uint64_t& c : d.model.prefix_changes) ++c;
    }
    t.recent_count = 0;
}

constexpr uint32_t kTableWindow = 4096;
constexpr uint32_t kTableRest = 16;
constexpr uint32_t kTableRestMax = 128;

// Every kTableWindow bytes of the runs.  Counting the changes of one exchange costs
// about as much as a few walks of 8 bits, which is what a hit saves; the
// table is put aside when the exchanges exceed a quarter of its hits.
// Each time it is put aside with no review passed since it was last taken
// up, it rests twice as long as the time before, up to kTableRestMax
// windows: on input where it never pays, such as random bytes, its trials
// grow rare.  A review that it passes brings the rest back to kTableRest.
// Which way a code word is walked never changes where it leads, so the
// choice changes no decoding.
void review_table(vorek_decoder& d) {
    FirstByteTable& t = d.first_byte;
    CodeModel& m = d.model;
    if (m.track_prefixes) {
        uint64_t changes = m.tree_changes - t.tree_at;
        uint64_t hits = t.misses < kTableWindow ? kTableWindow - t.misses : 0;
        if (changes * 4 > hits) {
            m.track_prefixes = false;
            t.rest_left = t.rest_next;
            t.rest_next = std::min(2 * t.rest_next, kTableRestMax);
        } else {
            t.rest_next = kTableRest;
        }
    } else if (--t.rest_left == 0) {
        stale_all_entries(d);
        m.track_prefixes = true;
    }
    t.window_left = kTableWindow;
    t.misses = 0;
    t.tree_at = m.tree_changes;
}

// update_symbol for the run.  A first occurrence makes hundreds of small
// steps with their exchanges, whose changes cost more to count than the
// table is worth refilling: the counting is off through it, and every
// entry is made stale after it (see stale_all_entries).  Its exchanges do
// not count in the review.
void first_occurrence_untracked(vorek_decoder& d, int32_t b) {
    CodeModel& m = d.model;
    uint64_t before = m.tree_changes;
    m.track_prefixes = false;
    update_first_occurrence(m, b);
    stale_all_entries(d);
    m.track_prefixes = true;
    d.first_byte.tree_at += m.tree_changes - before;
}

// update_symbol_inline for the byte of `leaf`, the leaf that the walk
// reached, taken as it is: leaf_of[b] is that same record (model_init
// names each byte's leaf there and sets its symbol, and neither changes
// after it), so the climb starts without the loads of the symbol and of
// leaf_of, which would lie on its way from the walk's end.  `AllSeen`: every
// value has been seen, which stays so (a value once seen is never unseen
// again), so unseen_count is 0 and goes untested.
template <bool Table, bool AllSeen = false>
VOREK_HOT_INLINE bool decoder_update(vorek_decoder& d, const Node* walked, int32_t b) {
    CodeModel& m = d.model;
    // The walk reads the tree through const links; the record is the model's own.
    Node* leaf = const_cast<Node*>(walked);
    auto nothing = [](const Node*, const Node*) {};
    if (AllSeen || m.unseen_count == 0) return increment_climb<1024>(m, leaf);
    if (m.seen[b]) {
        if (!fused_climb_seen<512, 2>(m, leaf, nothing)) return true;
        return increment_twice_512(m, leaf);
    }
    if (Table)
        first_occurrence_untracked(d, b);
    else
        update_first_occurrence(m, b);
    return !failed(m.fault);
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
        node = bit ? node->right : node->left;
        ++i;
    }
    *out = static_cast<unsigned char>(node->symbol);
    // As in the runs: a first occurrence's exchanges are not counted one by one.
    if (d.model.track_prefixes)
        decoder_update<true>(d, node, node->symbol);
    else
        decoder_update<false>(d, node, node->symbol);
    if (d.input_ended && i >= total) return Step::last;
    d.drop_ok = drop_ok_after_held_bits(s.buf, start, i - start, d.drop_ok);
    s.bit = i;
    return Step::decoded;
}

// Code words that begin before bit `limit` have the margin ahead of them.
// The run keeps its position, drop_ok and output in locals, which the
// model's updates cannot touch, and stores them when it stops.  It stops
// at the end of the table's review window at the latest; `Table` says
// whether the table is in use, which stays so through the run, and
// `AllSeen` that every value has been seen (decoder_update).
template <bool Table, bool AllSeen>
unsigned char* decode_run(vorek_decoder& d, unsigned char* out, unsigned char* const out_end, size_t limit) {
    const unsigned char* const buf = d.input.buf;
    size_t bit = d.input.bit;
    int drop_ok = d.drop_ok;
    // Bytes this run may decode: the room for output and what is left of
    // the table's review window, which counts every byte decoded (it is at
    // least 1 here, as is the room).
    unsigned char* const out_start = out;
    const uint32_t window_left = d.first_byte.window_left;
    size_t budget = std::min(static_cast<size_t>(out_end - out), static_cast<size_t>(window_left));
    size_t starts[kDropBatch];
    bool ok = true;
    // The run goes in batches of at most kDropBatch code words, after each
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
        const size_t batch = std::min({budget, static_cast<size_t>(kDropBatch), reach});
        size_t* kept = starts;  // the next start's place
        size_t* const batch_end = starts + batch;
        // The walk for the next code word runs before the update of the
        // current one, so the two overlap: an update that changes only
        // weights leaves the walk valid; any change of a link counts in
        // tree_changes, and then the word is walked again.  That holds with
        // or without the table: even where the tree changes at most bytes,
        // as on random data, the walks that stand are worth more than the
        // ones made twice, since their loads go alongside the climb's.
        Walk next = walk<Table>(d, buf, bit);
        uint64_t next_tree = d.model.tree_changes;
        for (;;) {
            Walk w = next;
            // After a change of a link the word is walked again.  Without
            // the table, where that is common, the new walk nearly always
            // leads where the one made did, so that one stands until the new
            // one is found to differ: a branch, so that what follows goes on
            // from the walk at hand while the new one's loads are under way,
            // rather than waiting for them.  Either way w is the new walk's.
            if (next_tree != d.model.tree_changes) {
                const Walk again = walk<Table>(d, buf, bit);
                if (Table || __builtin_expect((again.leaf != w.leaf) | (again.depth != w.depth), 0)) w = again;
            }
            *kept++ = bit;
            bit += w.depth;
            // Read before the byte is stored, which the compiler must take
            // to reach any memory.
            const int32_t b = w.leaf->symbol;
            *out++ = static_cast<unsigned char>(b);
            const bool last = kept == batch_end;
            if (!last) {
                next = walk<Table>(d, buf, bit);
                next_tree = d.model.tree_changes;
            }
            if (!decoder_update<Table, AllSeen>(d, w.leaf, b)) {
                ok = false;
                break;
            }
            if (last) break;
        }
        const unsigned count = static_cast<unsigned>(kept - starts);
        budget -= count;
        drop_ok = drop_ok_after_words(buf, starts, count, bit, drop_ok);
    } while (ok && budget != 0 && bit < limit);
    d.first_byte.window_left = window_left - static_cast<uint32_t>(out - out_start);
    d.input.bit = bit;
    d.drop_ok = drop_ok;
    return out;
}

}  // namespace

// drop_ok at the boundary after the last of `count` code words that begin
// at starts[0..count) and end at the next start or, for the last, at `end`,
// given `drop_ok` at starts[0].  The rule at a boundary gives
// began_earlier & tail_ones & (drop_ok | rest), where began_earlier,
// tail_ones and rest come from the word's own bits and its boundary's byte
// (drop_ok_at_end): so each word either fixes the value (0 or 1, the
// same whatever drop_ok was at its start) or passes on the value at its
// start.  The value after the last word is therefore that of the last word
// that fixes it, or the one at starts[0] when none does; it is found from
// the end, where the first word tried nearly always fixes it.  Every bit
// it reads lies in the buffer, as the bits of the words themselves do.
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
    d.first_byte = FirstByteTable{};
    d.input.len = 0;
    d.input.bit = 0;
    d.drop_ok = 0;
    d.input_ended = false;
    d.done = false;
    for (unsigned i = 0; i < 256; ++i) d.first_byte.filled_at[i] = d.model.prefix_changes[i] - 1;
    d.first_byte.window_left = kTableWindow;
    d.first_byte.rest_next = kTableRest;
    d.first_byte.tree_at = d.model.tree_changes;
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
            if (d.first_byte.window_left == 0) review_table(d);
            const size_t limit = 8 * (s.len - kMargin + 1);
            unsigned char* const at = out + pos;
            unsigned char* const out_end = out + size;
            const bool all_seen = d.model.unseen_count == 0;
            unsigned char* end = d.model.track_prefixes
                                     ? (all_seen ? decode_run<true, true>(d, at, out_end, limit)
                                                 : decode_run<true, false>(d, at, out_end, limit))
                                     : (all_seen ? decode_run<false, true>(d, at, out_end, limit)
                                                 : decode_run<false, false>(d, at, out_end, limit));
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
