// Checks of a code model from its links themselves, for the fuzz targets
// that drive the model: each reports a broken property through
// fuzz_failure (in_memory.h).
#pragma once

#include <cstdint>

#include "model/model.h"

using vorek::detail::CodeModel;

// The list from its real first node: every node once, links both ways, the
// root last; a block's cell names the block's last node along `next`.
void check_weight_list(CodeModel& m);
// Parent links, weights as sums of the children, every node reached once,
// each leaf where leaf_of says.
void check_tree(const CodeModel& m);
// The weights the update policy gives after `coded` bytes, of which
// occurrences[b] were b: a value seen k times weighs 1024 k; while some
// values are unseen their leaves form one subtree of weight 512.
void check_policy(const CodeModel& m, const int64_t* occurrences, int64_t coded);
// Everything about two models that code words depend on is the same: every
// node's weight and links (as node indices), each block's last node,
// list_start and the seen values.  Which cell records a block uses, and the
// caches, may differ.
void require_same_model(const CodeModel& a, const CodeModel& b, const char* what);
