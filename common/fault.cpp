/*
 * Turns a detected failure into a code and a finished message inside the caller's Fault. Each
 * fault function returns at once if a fault is already recorded; otherwise record stores the code
 * and hands back a builder over the fault's text, and chained add calls append to it. Nothing is
 * allocated.
 */
#include "common/fault.h"

namespace vorek::detail {

TextBuilder& TextBuilder::add_char(char c) {
    // One byte stays reserved for the terminator, so 256 bytes hold 255 characters, and the text
    // is terminated after every step.
    if (len + 1 < cap) {
        out[len++] = c;
        out[len] = '\0';
    }
    return *this;
}

TextBuilder& TextBuilder::add(const char* s) {
    while (*s) add_char(*s++);
    return *this;
}

TextBuilder& TextBuilder::add_hex(uint32_t v, int min_digits) {
    // Eight digits cover 32 bits. They come out lowest first and are added in reverse: 5 with
    // min_digits 2 gives '5', '0', then "05".
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[v & 15u];
        v >>= 4;
    } while (v);
    while (n < min_digits && n < 8) digits[n++] = '0';
    while (n > 0) add_char(digits[--n]);
    return *this;
}

TextBuilder& TextBuilder::add_decimal(int64_t v) {
    char digits[20];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t defined: its magnitude, 2^63, has
    // no signed form.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) add_char('-');
    while (n > 0) add_char(digits[--n]);
    return *this;
}

namespace {

// The fault's code, and a builder for its text.
TextBuilder record(Fault& f, int code) {
    f.code = code;
    return TextBuilder(f.text, sizeof f.text);
}

}  // namespace

void set_fault(Fault& f, int code, const char* text) {
    if (failed(f)) return;
    record(f, code).add(text);
}

void fault_order(Fault& f, uint32_t next_weight, uint32_t weight, uint32_t amount) {
    if (failed(f)) return;
    record(f, VOREK_E_ORDER)
        .add(" *** errir \n ").add_hex(next_weight).add(" ").add_hex(weight).add(" ").add_hex(amount).add("\n");
}

void fault_walk(Fault& f, int count) {
    if (failed(f)) return;
    record(f, VOREK_E_WALK).add(" **fatal DV error ** i = ").add_decimal(count).add(" \n");
}

void fault_check(Fault& f, const char* file, int line, const char* condition) {
    if (failed(f)) return;
    // Keeps what follows the last separator of either kind: "common/fault.cpp" gives "fault.cpp".
    const char* unit = file;
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\') unit = p + 1;
    record(f, VOREK_E_CHECK)
        .add("Assertion failed at ").add(unit).add(" line ").add_decimal(line).add(": ").add(condition).add("\n");
}

}  // namespace vorek::detail
