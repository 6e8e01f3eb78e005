#include "compressor/code_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vorek::detail {

// Everything but the buffer, whose bytes are each stored before they are
// read: clearing it would be most of the cost of a start on a small file.
// The log of code words is left as it is: only the words before
// word_count are read, and each of them was written when it was put.
void code_writer_init(CodeWriter& w) {
    std::memset(&w, 0, offsetof(CodeWriter, word_length));
    w.settled_drop_ok[0] = w.settled_drop_ok[1] = 0;
}

namespace {

// drop_ok at the boundary after word k, which begins at bit `start`, given
// drop_ok at its start, by the boundary rule, from what the log keeps.
// head_or counts only for span <= 16, where the code word has at most 16
// bits and all of them are in its last 64; beyond that span > 16 makes the
// rule's last condition true whatever head_or is.
int drop_ok_after_word(const CodeWriter& w, uint64_t k, uint64_t start, int drop_ok) {
    uint64_t n = w.word_length[k % kCodeWordLog];
    unsigned pos = static_cast<unsigned>(start % 8);
    uint64_t span = pos + n;
    if (span <= 8) return 0;  // began in the boundary's byte
    uint64_t last = w.word_last_bits[k % kCodeWordLog];
    unsigned tail_ones = (~last & ((1u << (span % 8)) - 1)) == 0;
    unsigned head_or = span <= 16 && (last >> (span - 8)) != 0;  // bits before position 8 of the first byte
    return drop_ok_at_end(span, pos, head_or, tail_ones, drop_ok);
}

// drop_ok at the boundary before word k, which lies at bit `at`, walking
// back from it to `base` (a multiple of kDropOkSettle, k -
// kDropOkSettle <= base <= k, whose value is settled and whose words are
// still in the log); each word begins its length before the next one.  The
// walk back of code_word.h: the value is the one fixed by the last word
// before k that fixes one, or the settled value at base.
int drop_ok_before(const CodeWriter& w, uint64_t k, uint64_t at, uint64_t base) {
    for (uint64_t j = k; j > base; --j) {
        at -= w.word_length[(j - 1) % kCodeWordLog];
        int if_0 = drop_ok_after_word(w, j - 1, at, 0);
        int if_1 = drop_ok_after_word(w, j - 1, at, 1);
        if (if_0 == if_1) return if_0;
    }
    return w.settled_drop_ok[(base / kDropOkSettle) % 2];
}

// Words before k back to the nearest settled boundary: k lies at most
// kDropOkSettle - 1 words after it.
uint64_t settled_base(uint64_t k) { return k - k % kDropOkSettle; }

}  // namespace

void settle_code_words(CodeWriter& w) {
    // The log holds the kDropOkSettle words since the last settled
    // boundary; the slot of the one before that is overwritten, as no word
    // from now on walks back past the last.
    // The boundary is where the bits written end: the word before it is in.
    uint64_t k = w.word_count;
    w.settled_drop_ok[(k / kDropOkSettle) % 2] = drop_ok_before(w, k, code_bits_written(w), k - kDropOkSettle);
}

void put_long_code_word(CodeWriter& w, const uint64_t* words, int count, int n_top) {
    uint64_t n = static_cast<uint64_t>(n_top) + 64u * static_cast<uint64_t>(count - 1);
    log_code_word(w, words[0], n);
    for (int k = count - 1; k >= 0; --k) {
        int bits = k == count - 1 ? n_top : 64;
        if (bits > 32) {
            append_bits(w, words[k] >> 32, bits - 32);
            bits = 32;
        }
        append_bits(w, words[k] & 0xffffffffu, bits);
    }
    settle_now_and_then(w);
}

bool finish_code_stream(CodeWriter& w) {
    // Where the bits end, before the end rule changes what is stored.
    const uint64_t end = code_bits_written(w);
    // Whole bytes still in the accumulator, then the unfinished byte:
    // completed with 0 bits, or left out when drop_ok allows it.
    while (w.acc_bits >= 8) {
        w.buf[w.len++] = static_cast<unsigned char>(w.acc >> 56);
        w.acc <<= 8;
        w.acc_bits -= 8;
    }
    int drop_ok = drop_ok_before(w, w.word_count, end, settled_base(w.word_count));
    if (w.acc_bits > 0 && !drop_ok) w.buf[w.len++] = static_cast<unsigned char>(w.acc >> 56);
    w.acc = 0;
    w.acc_bits = 0;
    w.finished = true;
    uint64_t file_bytes = w.flushed + w.len;

    // A reader ends the stream at the first code word that begins in the
    // last byte at a position other than 0, with drop_ok 0 and nothing but
    // 0 bits from there to the end of the byte.  Only the end may be there.
    // The last byte is still in buf: the drain keeps two back until now.
    bool ends_readably = true;
    if (file_bytes > 0) {
        uint64_t last = file_bytes - 1;
        unsigned char byte = w.buf[last - w.flushed];
        // The words that begin in the last byte: at most 8, with at most 7
        // more in a byte left out after it, all within reach of the log and
        // of the settled boundary before the last one.
        uint64_t s = end;  // where word k begins, walking back from the end
        for (uint64_t k = w.word_count; k-- > 0;) {
            s -= w.word_length[k % kCodeWordLog];
            if (s / 8 > last) continue;
            if (s / 8 < last) break;
            int spos = static_cast<int>(s % 8);
            if (spos != 0 && (byte & (0xFFu >> spos)) == 0 && !drop_ok_before(w, k, s, settled_base(k)))
                ends_readably = false;
        }
    }
    return ends_readably;
}

size_t drain_code_buffer(CodeWriter& w, unsigned char* out, size_t space) {
    size_t hold = w.finished ? 0 : kCodeBufferKeep;
    size_t ready = w.len > hold ? w.len - hold : 0;
    size_t n = ready > w.taken ? std::min(ready - w.taken, space) : 0;
    if (n > 0) std::memcpy(out, w.buf + w.taken, n);
    w.taken += n;
    // Everything ready is out: move what is held to the front.
    if (w.taken == ready && w.taken > 0) {
        std::memmove(w.buf, w.buf + w.taken, w.len - w.taken);
        w.flushed += w.taken;
        w.len -= w.taken;
        w.taken = 0;
    }
    return n;
}

}  // namespace vorek::detail
