// What the streaming calls of vorek_encoder and vorek_decoder share: the
// checks of the buffers they are given, and a failure that sticks.
#pragma once

#include "vorek.h"

namespace vorek::detail {

// A buffer that claims bytes must have them, and its position lies within it.
inline bool bad_input(const vorek_input* in) { return !in || (!in->src && in->size) || in->pos > in->size; }
inline bool bad_output(const vorek_output* out) { return !out || (!out->dst && out->size) || out->pos > out->size; }

// A fault of the model ends the stream for good: every later call of the
// coder returns `code`.
template <typename Coder>
vorek_result fail(Coder& coder, int code) {
    coder.result = code;
    return static_cast<vorek_result>(code);
}

}  // namespace vorek::detail
