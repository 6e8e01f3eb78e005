// Short fuzz inputs that make long data.  Mutation changes bytes, not the
// shape of the counts: a few hundred bytes of input never make a run of
// 75,025 equal bytes, nor counts that grow like the Fibonacci numbers, and
// only such counts reach every window of the code table, the 64 KiB
// buffers and code words of more than 32 bits.  So an input may be a small
// program instead, whose instructions make the data:
//
//   op 0x00..0x3f  literal: the next (op & 0x3f) + 1 bytes as they are
//   op 0x40..0x7f  run: byte v, then c1 c2; v repeated
//                  ((op & 0x3f) << 16 | c1 << 8 | c2) + 1 times, at most 2^20
//   op 0x80..0xbf  repeat: k, n2; the last k + 1 bytes made so far repeated
//                  ((op & 0x3f) << 8 | n2) + 1 more times
//   op 0xc0..0xff  Fibonacci: v, s; (op & 0x3f) + 1 values v, v + s, v + 2s,
//                  ... (s made odd, so they differ), in runs of 1, 1, 2, 3,
//                  5, 8, ... bytes
//
// An argument past the end of the program reads as 0.  The data stops at
// the limit its target gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "in_memory.h"

// The first byte that makes an input of round_trip and model a program.
constexpr uint8_t kProgramMark = 0xff;
// The longest run a program makes.
constexpr size_t kMaxProgramRun = size_t{1} << 20;

// The data a program makes, at most `limit` bytes.
Bytes run_program(const uint8_t* program, size_t size, size_t limit);

// An input read either way: a program after kProgramMark, else the bytes
// as they are.
Bytes input_data(const uint8_t* input, size_t size, size_t limit);
