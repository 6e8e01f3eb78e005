// Inputs and model states shared by the micro-benchmarks.  They go through
// the public entry points only (model_init, update_symbol, encode_symbol,
// decode_symbol, compress_stream, decompress_stream), so they keep working
// while the internals change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// book1 of the Calgary corpus, from $VOREK_CORPUS_DIR or the corpus beside
// the checkout; empty when it cannot be read.
const Bytes& book1();
// Bytes from the fixed-seed generator, the same on every run.
Bytes random_bytes(size_t size, uint64_t seed);

// The model after every byte value has occurred once and then all of
// `text`: the steady state in which each update is one increment.
void warm_model(const Bytes& text);

// Whole streams through memory files.
Bytes compress_bytes(const Bytes& input);
Bytes decompress_bytes(const Bytes& stream);
