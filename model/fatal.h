// Failure exits shared by the model and both commands.  Failures are never
// returned to callers: the code that detects one reports it and ends the
// process with a fixed status.
#pragma once

namespace exit_status {
constexpr int success = 7;
constexpr int usage = 3;         // arguments or files that cannot be opened
constexpr int illegal_tree = 5;  // vorex: the tree walk met an absent node
constexpr int order_error = 8;   // an increment would break the weight order
constexpr int shape_error = 1;   // a first occurrence ended in the wrong shape
constexpr int walk_error = 9;    // the child-order walk ran away
constexpr int link_error = 10;   // the diagnostics met a broken parent link
constexpr int io_error = 4;      // the input cannot be read or the output written
constexpr int gap = 6;           // vorek: the stream could not mark where it ends
constexpr int assertion = 255;   // a failed internal check
}  // namespace exit_status

// Writes "Assertion failed at <unit> line <n>: <text>" to the error stream and
// ends the process through the abort signal with status 255.
[[noreturn]] void assertion_failed(const char* file, int line, const char* text);

// An internal check that stays active in the finished tools; `text` is the
// condition as the report must quote it.
#define CHECK_THAT(cond, text)                               \
    do {                                                     \
        if (!(cond)) assertion_failed(__FILE__, __LINE__, text); \
    } while (0)
