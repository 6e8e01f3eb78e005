// Where the reference writer and reader put and get their bytes: the
// caller's callbacks, so the core itself touches no file.
#pragma once

#include <cstddef>

namespace vorek::detail {

struct ByteSink {
    void* context;
    void (*write)(void* context, const unsigned char* data, size_t n);
};

// Up to n bytes; fewer only at the end.
struct ByteSource {
    void* context;
    size_t (*read)(void* context, unsigned char* data, size_t n);
};

}  // namespace vorek::detail
