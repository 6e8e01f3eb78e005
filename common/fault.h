// How the core reports a failure: the code that detects one records it in
// the Fault of its encoder or decoder, with the exact text that the tools
// print for it, and returns.  Nothing is repaired; every later step of that
// object sees the fault and stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorek.h"

namespace vorek::detail {

struct Fault {
    int code;        // a vorek_result; VOREK_OK while none
    char text[256];  // what the tools print for it
};

inline bool failed(const Fault& f) { return f.code != VOREK_OK; }

// Builds a message in fixed storage, with the few conversions the
// messages use.  Text beyond the storage is cut off.
struct TextBuilder {
    char* out;
    size_t cap;
    size_t len;

    TextBuilder(char* buf, size_t size) : out(buf), cap(size), len(0) { out[0] = '\0'; }
    TextBuilder& add(const char* s);
    TextBuilder& add_char(char c);
    // Lowercase hexadecimal, at least min_digits digits ("%x", "%2.2x", "%8.8x").
    TextBuilder& add_hex(uint32_t v, int min_digits = 1);
    TextBuilder& add_decimal(int64_t v);  // "%d", "%i"
};

// The first fault sticks: the later ones follow from it.
void set_fault(Fault& f, int code, const char* text);
// " *** errir \n %x %x %x\n"
void fault_order(Fault& f, uint32_t next_weight, uint32_t weight, uint32_t amount);
// " **fatal DV error ** i = %d \n"
void fault_walk(Fault& f, int count);
// "Assertion failed at <unit> line <n>: <condition>\n"
void fault_check(Fault& f, const char* file, int line, const char* condition);

// An internal check that stays active in the finished tools; `text` is the
// condition as the report quotes it.  On failure it records the fault and
// returns from the enclosing function with the remaining arguments, if any.
#define CHECK_THAT(fault, cond, text, ...)                       \
    do {                                                         \
        if (!(cond)) {                                           \
            fault_check((fault), __FILE__, __LINE__, (text));    \
            return __VA_ARGS__;                                  \
        }                                                        \
    } while (0)

}  // namespace vorek::detail
