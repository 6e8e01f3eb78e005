// The programs' block loop (programs/coder_loop.cpp) on memory files: the
// input read in the programs' blocks, fed to the streaming calls, the output
// written block by block and the stream ended, must give the one-shot call's
// bytes.  Byte 0 picks the way (bit 0: decompress) and, with bit 1, makes
// the rest a program (input_program.h), so that the data crosses the
// programs' blocks of 256 KiB.  An input the compressor refuses is left
// out: the loop ends the process for it, as the program must.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "coder_loop.h"
#include "in_memory.h"
#include "input_program.h"
#include "vorek.h"

namespace {

constexpr size_t kCoderLoopLimit = (size_t{1} << 19) + 1000;

// A memory file that reads `data`; /dev/null when it is empty, which
// fmemopen refuses.
FILE* reading(const Bytes& data) {
    if (data.empty()) return std::fopen("/dev/null", "rb");
    return fmemopen(const_cast<uint8_t*>(data.data()), data.size(), "rb");
}

vorek_encoder* encoder(void* o) { return static_cast<vorek_encoder*>(o); }
vorek_decoder* decoder(void* o) { return static_cast<vorek_decoder*>(o); }

// What run_coder writes for `data`.
Bytes through_loop(const Bytes& data, bool decompress) {
    char* written = nullptr;
    size_t written_size = 0;
    CommandFiles files{reading(data), open_memstream(&written, &written_size), false};
    if (!files.in || !files.out) fuzz_failure("no memory file");
    if (decompress) {
        vorek_decoder* dec = vorek_decoder_create();
        if (!dec) fuzz_failure("no memory for a decoder");
        run_coder(files, {dec, [](void* d, vorek_input* in, vorek_output* out) { return vorek_decode(decoder(d), in, out); },
                          [](void* d, vorek_output* out) { return vorek_decode_end(decoder(d), out); },
                          [](const void* d) { return vorek_decoder_fault(static_cast<const vorek_decoder*>(d)); }});
        vorek_decoder_free(dec);
    } else {
        vorek_encoder* enc = vorek_encoder_create();
        if (!enc) fuzz_failure("no memory for an encoder");
        run_coder(files, {enc, [](void* e, vorek_input* in, vorek_output* out) { return vorek_encode(encoder(e), in, out); },
                          [](void* e, vorek_output* out) { return vorek_encode_end(encoder(e), out); },
                          [](const void* e) { return vorek_encoder_fault(static_cast<const vorek_encoder*>(e)); }});
        vorek_encoder_free(enc);
    }
    std::fclose(files.in);
    std::fclose(files.out);
    Bytes out(written, written + written_size);
    std::free(written);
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
