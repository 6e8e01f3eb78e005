// The size of the programs' reads and writes.  256 KiB rather than 64: a
// quarter of the calls, which made vorex 1.5 to 2% faster on 10 MB of
// random bytes written to a file.  The small-buffer test build makes it a
// few bytes, so that every chunk edge of the library's streaming calls is
// crossed by short files.
#pragma once

#include <cstddef>

#ifdef VOREK_SMALL_BUFFERS
constexpr size_t kIoBlockSize = 3;
#else
constexpr size_t kIoBlockSize = size_t{1} << 18;
#endif
