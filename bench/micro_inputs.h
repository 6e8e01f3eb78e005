// Inputs and model states shared by the micro-benchmarks.  Whole streams go
// through the public calls of vorek.h; the model benchmarks use the core's
// own entry points (model_init, update_symbol, encode_symbol,
// decode_symbol), each on a model that the benchmark owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "reference/reference.h"

using namespace vorek::detail;

using Bytes = std::vector<unsigned char>;

// book1 of the Calgary corpus, from $VOREK_CORPUS_DIR or the corpus beside
// the checkout; empty when it cannot be read.
const Bytes& book1();
// Bytes from the fixed-seed generator, the same on every run.
Bytes random_bytes(size_t size, uint64_t seed);

// `m` after every byte value has occurred once and then all of `text`: the
// steady state in which each update is one increment.
void warm_model(CodeModel& m, const Bytes& text);

// Whole streams in one call each (vorek_compress, vorek_decompress).  The
// stream is empty for an input in the format's gap, and both are empty
// after a failure, which is reported on stderr.
Bytes compress_bytes(const Bytes& input);
Bytes decompress_bytes(const Bytes& stream);
