// The format's own numbers, each named once.  A stream is the code words
// of its bytes, each read off a tree that both ends update by these
// amounts after every byte; a different number is a different format.
#pragma once

#include <cstdint>

namespace vorek::detail {

// The alphabet: the byte values, one leaf each, in a full binary tree.
constexpr int kByteValues = 256;
constexpr int kNodeCount = 2 * kByteValues - 1;
constexpr int kInternalNodes = kNodeCount - kByteValues;
// The symbol that an internal node carries: no byte's.
constexpr int kInternalSymbol = kByteValues;

// A byte's update.  Once every value has been seen: one increment of
// kAllSeenIncrement.  Before that, a repeated byte: two increments of
// kSeenIncrement, since the node after the leaf's block may be only
// kSeenIncrement heavier while some values are unseen.
constexpr int64_t kSeenIncrement = 512;
constexpr int64_t kAllSeenIncrement = 1024;
static_assert(kAllSeenIncrement == 2 * kSeenIncrement, "the two increments of a repeated byte make one of the later kind");

// A first occurrence: its leaf is raised 1 at a time while it weighs less
// than kRampEnd, then the lightest node of the list 1 at a time while the
// leaf's parent weighs less than kTopUpEnd, and then the leaf gains
// kSeenIncrement.  The leaf ends at kRampEnd beside the subtree of the
// unseen values, of kTopUpEnd - kRampEnd.
constexpr int64_t kRampEnd = 512;
constexpr int64_t kTopUpEnd = 1024;
static_assert(kRampEnd == kSeenIncrement, "the ramp ends where a seen byte's increment begins");
static_assert(kTopUpEnd == 2 * kRampEnd, "the top-up balances the leaf with the unseen values");

// A tree of kByteValues leaves is at most kByteValues - 1 levels deep.
constexpr int kMaxCodeWordBits = kByteValues - 1;
static_assert(kMaxCodeWordBits == 255, "the longest code word");

}  // namespace vorek::detail
