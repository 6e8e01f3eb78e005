// The compiler's hints that the hot paths use, empty where the compiler
// has none of them.
#pragma once

namespace vorek::detail {

// VOREK_HOT_INLINE: inlined into each inner loop whatever the number of its
// copies, as a call costs a byte about as much as a climb that moves
// nothing.  VOREK_NO_INLINE keeps a loop in a function of its own, with
// registers of its own.  VOREK_LIKELY marks the test whose passing side is
// to be the straight path.  VOREK_LINE_ALIGNED starts such a loop's
// function at a cache line, so that where its branches fall in the fetch
// blocks does not move with changes elsewhere in the program (that alone
// moved the decoder's time on random data by 1%).
#if defined(__GNUC__)
#define VOREK_HOT_INLINE inline __attribute__((always_inline))
#define VOREK_NO_INLINE __attribute__((noinline))
#define VOREK_LIKELY(x) __builtin_expect(!!(x), 1)
#define VOREK_LINE_ALIGNED __attribute__((aligned(64)))
#else
#define VOREK_HOT_INLINE inline
#define VOREK_NO_INLINE
#define VOREK_LIKELY(x) (x)
#define VOREK_LINE_ALIGNED
#endif

}  // namespace vorek::detail
