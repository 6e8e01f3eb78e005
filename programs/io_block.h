// The size of the programs' reads and writes.  The small-buffer test build
// makes it a few bytes, so that every chunk edge of the library's streaming
// calls is crossed by short files.
#pragma once

#include <cstddef>

#ifdef VOREK_SMALL_BUFFERS
constexpr size_t kIoBlockSize = 3;
#else
constexpr size_t kIoBlockSize = size_t{1} << 16;
#endif
