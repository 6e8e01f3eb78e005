// The programs' block loop (programs/coder_loop.cpp) on memory files: the
// input read in the programs' blocks, fed to the streaming calls, the output
// written block by block and the stream ended, must give the one-shot call's
// bytes.  Byte 0 picks the way (bit 0: decompress) and, with bit 1, makes
// the rest a program (input_program.h), so that the data crosses the
// programs' blocks of 256 KiB.  An input the compressor refuses is left
// out: the loop ends the process for it, as the program must.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "programs/coder_loop.h"
#include "programs/file_io.h"
#include "in_memory.h"
#include "input_program.h"
#include "vorek.h"

namespace {

constexpr size_t kCoderLoopLimit = (size_t{1} << 19) + 1000;

// A memory file holding `bytes`, at its start.
int memory_file(const Bytes& bytes) {
    const int fd = memfd_create("coder_loop", MFD_CLOEXEC);
    if (fd < 0) fuzz_failure("no memory file");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) fuzz_failure("cannot fill a memory file");
        done += static_cast<size_t>(w);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) fuzz_failure("cannot rewind a memory file");
    return fd;
}

Bytes contents(int fd) {
    Bytes bytes;
    uint8_t block[65536];
    if (lseek(fd, 0, SEEK_SET) != 0) fuzz_failure("cannot rewind a memory file");
    for (ssize_t r; (r = read(fd, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + r);
    return bytes;
}

// What run_coder writes for `data`.
Bytes through_loop(const Bytes& data, bool decompress) {
    forget_input_end();
    CommandFiles files{memory_file(data), false, memory_file(Bytes()), false};
    if (decompress) {
        vorek_decoder* dec = vorek_decoder_create();
        if (!dec) fuzz_failure("no memory for a decoder");
        run_coder(files, decoder_calls(dec));
        vorek_decoder_free(dec);
    } else {
        vorek_encoder* enc = vorek_encoder_create();
        if (!enc) fuzz_failure("no memory for an encoder");
        run_coder(files, encoder_calls(enc));
        vorek_encoder_free(enc);
    }
    Bytes out = contents(files.out);
    close(files.in);
    close(files.out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    const bool decompress = input[0] & 1;
    const Bytes data = (input[0] & 2) ? run_program(input + 1, size - 1, kCoderLoopLimit) : Bytes(input + 1, input + size);
    if (decompress) {
        if (through_loop(data, true) != decompress_one_shot(data.data(), data.size()))
            fuzz_failure("the block loop's decompressed bytes are not the one-shot call's");
        return 0;
    }
    Compressed ref = compress_one_shot(data.data(), data.size());
    if (ref.gap) return 0;
    if (through_loop(data, false) != ref.stream) fuzz_failure("the block loop's stream is not the one-shot call's");
    return 0;
}
