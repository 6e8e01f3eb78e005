/*
 * Turns a fuzz input into the data a target works on, either copied as it is or made by a small
 * interpreter. The interpreter takes one instruction at a time and appends to a buffer until the
 * program is used up or the buffer is full. Every append is held to the limit, so the room left
 * cannot wrap below zero.
 */
#include "input_program.h"

#include <algorithm>

namespace {

struct Reader {
    const uint8_t* p;
    size_t size;
    size_t at;

    bool more() const { return at < size; }
    uint8_t next() { return at < size ? p[at++] : 0; }
};

struct Maker {
    Bytes out;
    size_t limit;

    bool full() const { return out.size() >= limit; }
    void run(uint8_t v, size_t count) { out.insert(out.end(), std::min(count, limit - out.size()), v); }
};

}  // namespace

Bytes run_program(const uint8_t* program, size_t size, size_t limit) {
    Reader r{program, size, 0};
    Maker m{{}, limit};
    while (r.more() && !m.full()) {
        const uint8_t op = r.next();
        const size_t low = op & 0x3fu;
        switch (op >> 6) {
            case 0:
                for (size_t i = 0; i <= low && !m.full(); ++i) m.out.push_back(r.next());
                break;
            case 1: {
                uint8_t v = r.next();
                size_t c1 = r.next(), c2 = r.next();
                // Op 0x41 with c1 0x25 and c2 0x10 gives 0x12510 + 1 = 75,025 bytes.
                m.run(v, std::min(((low << 16) | (c1 << 8) | c2) + 1, kMaxProgramRun));
                break;
            }
            case 2: {
                size_t k = std::min<size_t>(size_t{r.next()} + 1, m.out.size());
                size_t n = ((low << 8) | r.next()) + 1;
                // k is 0 only while nothing has been made yet. Both arguments are already read, so
                // the next op starts in the right place, and i % k never divides by zero.
                if (k == 0) break;
                const size_t from = m.out.size() - k;
                for (size_t i = 0; i < n * k && !m.full(); ++i) m.out.push_back(m.out[from + i % k]);
                break;
            }
            default: {
                uint8_t v = r.next();
                uint8_t s = static_cast<uint8_t>(r.next() | 1u);
                size_t a = 1, b = 1;
                for (size_t i = 0; i <= low && !m.full(); ++i) {
                    m.run(static_cast<uint8_t>(v + i * s), a);
                    size_t c = std::min(a + b, kMaxProgramRun);
                    a = b;
                    b = c;
                }
                break;
            }
        }
    }
    // A member is not moved implicitly on return; without std::move the buffer would be copied.
    return std::move(m.out);
}

Bytes input_data(const uint8_t* input, size_t size, size_t limit) {
    if (size > 0 && input[0] == kProgramMark) return run_program(input + 1, size - 1, limit);
    return Bytes(input, input + size);
}
