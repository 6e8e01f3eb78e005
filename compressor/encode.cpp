// The encoder's inner loop: each byte's code word, kept from the byte's
// last one while the tree stands, read from the code table where the model
// keeps one, or collected on a climb, and its update.
//
// Shortcuts here: proof / reference form / test
//   kept code words: KeptCodeWords (compress.h) / emit_path
//     / Encode.KeptCodeWordsAreThoseOfTheTree
//   code words from the code table: encode_seen_all_from_table / emit_path
//     / Encode.EncoderCodeWordsFromTheTable
//   the whole stream / compress_reference / CodeWriter.CompressorWritesTheSameStreams
#include "compressor/code_word_bits.h"
#include "compressor/compress.h"
#include "model/code_table.h"
#include "model/fused_update.h"

namespace vorek::detail {

namespace {

// A repeated byte: two increments of 512, with the code word kept for c,
// valid while no link has changed since.  The fused climb changes only
// weights, or nothing where its test fails, and the increments one by one
// run after the code word is put.
VOREK_HOT_INLINE bool encode_repeated_kept(vorek_encoder& e, int c) {
    Node* leaf = e.model.leaf_of[c];
    // The kept code word's length is the leaf's depth.
    Node* stop = fused_climb<kSeenIncrement, 2, true, true>(e.model, leaf, [](const Node*, const Node*) {},
                                                          static_cast<size_t>(e.kept.n[c]));
    put_short_code_word(e.writer, e.kept.bits[c], e.kept.n[c]);
    return !stop || increment_twice_seen(e.model, leaf);
}

// The same without a valid kept code word: the climb collects it (from the
// tree before the update, as the fused climb changes only weights), the
// rest of it from where the fused test fails, and it is kept.
VOREK_HOT_INLINE bool encode_repeated(vorek_encoder& e, int c) {
    Node* leaf = e.model.leaf_of[c];
    CodeWordBits cw;
    Node* stop = fused_climb<kSeenIncrement, 2, true>(e.model, leaf, [&cw](const Node* n, const Node* p) { cw.add(n, p); });
    if (stop) cw.add_rest(stop);
    cw.complete(e.spill, leaf);
    cw.put(e.writer, e.spill);
    if (cw.n <= 32) {
        KeptCodeWords& k = e.kept;
        k.at[c] = e.model.tree_changes;
        k.bits[c] = cw.bits;
        k.n[c] = cw.n;
    }
    return !stop || increment_twice_seen(e.model, leaf);
}

// Once every value is seen: one increment of 1024, whose climb collects
// the code word while no link has changed and, before the first exchange,
// the rest of it from the links as they stood, and completes it there.  A
// climb without exchanges leaves every link as it was, so the code word
// can be completed after it.
template <bool BranchFree>
bool encode_seen_all(vorek_encoder& e, Node* leaf) {
    CodeWordBits cw;
    bool ok = increment_climb<kAllSeenIncrement, false, BranchFree, false>(
        e.model, leaf, [&cw](const Node* n, const Node* p) { cw.add(n, p); },
        [&cw, &e, leaf](Node* n) {
            cw.add_rest(n->parent);  // n's own link is in
            cw.complete(e.spill, leaf);
        });
    // A fault ends the stream, and its last code word is never handed out.
    if (!ok) return false;
    cw.complete(e.spill, leaf);  // after a move, done already
    cw.put(e.writer, e.spill);
    return true;
}

// The same with the code table kept, which holds the code word of a leaf
// at depth 8 or less: its first entry begins with the word's bits.  The
// word is taken from there before the update, and the climb, which
// collects nothing, counts the nodes to the root.  A deeper leaf is
// collected on the climb as above, which keeps the table all the same.
template <bool BranchFree>
VOREK_HOT_INLINE bool encode_seen_all_from_table(vorek_encoder& e, Node* leaf) {
    CodeModel& m = e.model;
    const uint16_t slot = m.table_slot[node_index(m, leaf)];
    if (slot == kNoSlot) return encode_seen_all<BranchFree>(e, leaf);
    const unsigned depth = slot_depth(slot);
    const uint64_t bits = slot_first(slot) >> (kTableBits - depth);
    auto nothing = [](const Node*, const Node*) {};
    auto none = [](const Node*) {};
    if (!increment_climb<kAllSeenIncrement, true, BranchFree>(m, leaf, nothing, none, depth)) return false;
    put_short_code_word(e.writer, bits, depth);
    return true;
}

bool encode_first(vorek_encoder& e, int c) {
    CodeWordBits cw;
    cw.add_rest(e.model.leaf_of[c]);
    cw.complete(e.spill, e.model.leaf_of[c]);
    cw.put(e.writer, e.spill);
    update_first_occurrence(e.model, c);
    return !failed(e.model.fault);
}

// The bytes from p to end, or up to a fault of the model, while some values
// are unseen (some are, on entry); stops early once all are seen.  Returns
// where it stopped: a fault is left in the model.  Apart from the loop once
// every value is seen, so that neither loop holds the other's climb in its
// registers.
VOREK_NO_INLINE const unsigned char* encode_while_unseen(vorek_encoder& e, const unsigned char* p,
                                                        const unsigned char* end) {
    CodeModel& m = e.model;
    // Only a first occurrence changes the count of unseen values, so only
    // after one is it tested again.
    // A code word is kept only for a byte seen before, so a byte with one
    // valid needs no look at `seen`.
    while (p < end) {
        int c = *p++;
        if (e.kept.at[c] == m.tree_changes) {
            if (!encode_repeated_kept(e, c)) break;
        } else if (m.seen[c]) {
            if (!encode_repeated(e, c)) break;
        } else if (!encode_first(e, c) || m.unseen_count == 0) {
            break;
        }
    }
    return p;
}

// The same once every value is seen, which stays so; `Table`: with the
// code table kept.
template <bool BranchFree, bool Table>
VOREK_NO_INLINE VOREK_LINE_ALIGNED const unsigned char* encode_all_seen(vorek_encoder& e,
                                                                        const unsigned char* p,
                                                                        const unsigned char* end) {
    CodeModel& m = e.model;
    while (p < end) {
        Node* leaf = leaf_record(m, *p++);
        if (!(Table ? encode_seen_all_from_table<BranchFree>(e, leaf) : encode_seen_all<BranchFree>(e, leaf))) break;
    }
    return p;
}

// After each window of kTableWindow bytes: the climbs' settle, chosen anew
// (settle_without_branches), and with it the use of the code table.  The
// table is kept where the tree changes often, as on incompressible input,
// where the code words are short and the climbs collect them at every
// byte, and only while it costs little to keep: its exchanges there are
// mostly of two leaves at depth 8, one entry each.  Taken up, it is built
// anew.  None of this changes a code word.
void review_window(vorek_encoder& e) {
    CodeModel& m = e.model;
    e.branch_free = settle_without_branches(m.tree_changes - e.window_tree_at, kTableWindow);
    const bool table = table_review(e.table_rest, m.keep_table, m.table_work > e.table_work_limit, e.branch_free);
    if (table && !m.keep_table) table_build(m);
    m.keep_table = table;
    m.table_work = 0;
    e.window_tree_at = m.tree_changes;
    e.window_left = kTableWindow;
}

// encode_all_seen for the way the last review chose: the table is kept
// only with the first settle without branches (review_window).  One
// dispatch, as the decoder's (decode.cpp).
const unsigned char* encode_all_seen_chosen(vorek_encoder& e, const unsigned char* p, const unsigned char* end) {
    if (e.model.keep_table) return encode_all_seen<true, true>(e, p, end);
    if (e.branch_free) return encode_all_seen<true, false>(e, p, end);
    return encode_all_seen<false, false>(e, p, end);
}

// encode_all_seen in windows, each climbing the way the one before chose.
const unsigned char* encode_all_seen_windows(vorek_encoder& e, const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        const unsigned char* stop = static_cast<size_t>(end - p) > e.window_left ? p + e.window_left : end;
        const unsigned char* at = encode_all_seen_chosen(e, p, stop);
        e.window_left -= static_cast<uint32_t>(at - p);
        p = at;
        if (failed(e.model.fault)) break;
        if (e.window_left == 0) review_window(e);
    }
    return p;
}

}  // namespace

void encoder_init(vorek_encoder& e) {
    model_init(e.model);
    code_writer_init(e.writer);
    for (uint64_t& at : e.kept.at) at = UINT64_MAX;
    e.window_left = kTableWindow;
    e.window_tree_at = e.model.tree_changes;
    e.table_work_limit = kTableWorkLimit;
    e.table_rest = table_rest_of(kTableFirstRest);
    e.branch_free = false;
    e.result = VOREK_OK;
    e.ended = false;
}

size_t encode_bytes(vorek_encoder& e, const unsigned char* data, size_t n, size_t fill_to) {
    const unsigned char* p = data;
    const unsigned char* const end = data + n;
    if (fill_to > sizeof e.writer.buf) fill_to = sizeof e.writer.buf;
    while (p < end) {
        // Each byte stores at most kCodeWordRoom bytes, so a batch of this
        // many needs no check of the room inside it.
        size_t batch = fill_to > e.writer.len ? (fill_to - e.writer.len) / kCodeWordRoom : 0;
        if (batch == 0) break;
        const unsigned char* batch_end = static_cast<size_t>(end - p) > batch ? p + batch : end;
        if (e.model.unseen_count != 0) p = encode_while_unseen(e, p, batch_end);
        if (p < batch_end && !failed(e.model.fault)) p = encode_all_seen_windows(e, p, batch_end);
        if (failed(e.model.fault)) break;
    }
    return static_cast<size_t>(p - data);
}

}  // namespace vorek::detail
