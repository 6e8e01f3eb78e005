// A test build of the library in which the first occurrence of the byte
// values f1 to f4 forces a fault of the model (model/test_faults.cpp): every
// way of coding must stop there with the fault's result and exact text,
// hand out nothing that a correct run would not, and give that result to
// every later call until a reset, after which the object works again.
//
// The input is data, as it is or made by a program (input_program.h).  It
// is compressed, and decompressed both as a stream and as a stream that
// decodes to the data up to its first forcing byte, followed by the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "compressor/compress.h"
#include "decompressor/decompress.h"
#include "in_memory.h"
#include "input_program.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

constexpr size_t kFaultsLimit = size_t{1} << 17;

void require(bool ok, const char* what) {
    if (!ok) fuzz_failure(what);
}

struct Forced {
    int code;
    const char* text;  // where the text has no line number in it
};

// The fault the first occurrence of b forces, code VOREK_OK for none.
Forced forced_by(uint8_t b) {
    switch (b) {
        case 0xF1: return {VOREK_E_ORDER, " *** errir \n 600 800 200\n"};
        case 0xF2: return {VOREK_E_SHAPE, " magor error \n"};
        case 0xF3: return {VOREK_E_WALK, " **fatal DV error ** i = 301 \n"};
        case 0xF4: return {VOREK_E_CHECK, nullptr};
        default: return {VOREK_OK, nullptr};
    }
}

bool right_text(const Forced& f, const char* text) {
    if (f.text) return std::strcmp(text, f.text) == 0;
    // A failed check names the unit and line of the check, and its text.
    const char* head = "Assertion failed at test_faults.cpp line ";
    const char* tail = ": forced by the test build\n";
    size_t n = std::strlen(text);
    return std::strncmp(text, head, std::strlen(head)) == 0 && n > std::strlen(head) + std::strlen(tail) &&
           std::strcmp(text + n - std::strlen(tail), tail) == 0;
}

// Where the first forcing byte of data lies, and what it forces.
size_t first_forcing(const Bytes& data, Forced& f) {
    for (size_t i = 0; i < data.size(); ++i)
        if ((f = forced_by(data[i])).code != VOREK_OK) return i;
    f = {VOREK_OK, nullptr};
    return data.size();
}

void append(void* context, const unsigned char* data, size_t n) {
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), data, data + n);
}

struct Reading {
    const Bytes* data;
    size_t pos;
};

size_t read_some(void* context, unsigned char* out, size_t n) {
    Reading& r = *static_cast<Reading*>(context);
    size_t k = std::min(n, r.data->size() - r.pos);
    if (k) std::memcpy(out, r.data->data() + r.pos, k);
    r.pos += k;
    return k;
}

void check_encoder(const Bytes& data) {
    Forced f;
    const size_t at = first_forcing(data, f);
    vorek_encoder* enc = vorek_encoder_create();
    require(enc != nullptr, "no memory for an encoder");
    Bytes out(vorek_compress_bound(data.size()));
    vorek_input in{data.data(), data.size(), 0};
    vorek_output o{out.data(), out.size(), 0};
    vorek_result r = vorek_encode(enc, &in, &o);
    if (f.code == VOREK_OK) {
        require(r == VOREK_OK, "the encoder failed without a forcing byte");
        vorek_encoder_free(enc);
        return;
    }
    require(r == f.code, "the encoder's result is not the forced fault's");
    require(right_text(f, vorek_encoder_fault(enc)), "the encoder's fault text is not the forced fault's");
    require(in.pos <= data.size() && in.pos > at, "the encoder did not take the forcing byte, or took more");

    // What it handed out is the start of the stream of the bytes before.
    Compressed before = compress_one_shot(data.data(), at);
    const size_t sure = before.stream.size() >= 8 ? before.stream.size() - 8 : 0;
    require(o.pos <= before.stream.size() + 32, "the encoder handed out more than the bytes before the fault make");
    require(std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(std::min(o.pos, sure)), before.stream.begin()),
            "the encoder handed out other bytes than the ones before the fault");

    // Every later call gives the fault, and writes nothing.
    Bytes more(16, 0xa5);
    vorek_input in2{data.data(), data.size(), 0};
    vorek_output o2{more.data(), more.size(), 0};
    require(vorek_encode(enc, &in2, &o2) == f.code && vorek_encode_end(enc, &o2) == f.code && in2.pos == 0 &&
                o2.pos == 0 && std::all_of(more.begin(), more.end(), [](uint8_t b) { return b == 0xa5; }),
            "a call after the fault does not give the fault, or wrote");

    // The one-shot call and the reference form stop with it as well.
    size_t written = 0;
    require(vorek_compress(data.data(), data.size(), out.data(), out.size(), &written) == f.code,
            "vorek_compress does not give the forced fault");
    auto m = std::make_unique<CodeModel>();
    auto w = std::make_unique<BitWriter>();
    Bytes reference;
    require(compress_reference(*m, *w, data.data(), data.size(), ByteSink{&reference, append}) == f.code &&
                right_text(f, m->fault.text),
            "compress_reference does not give the forced fault and its text");

    // A reset object works again.
    vorek_encoder_reset(enc);
    vorek_input in3{data.data(), at, 0};
    vorek_output o3{out.data(), out.size(), 0};
    r = vorek_encode(enc, &in3, &o3);
    if (r == VOREK_OK) r = vorek_encode_end(enc, &o3);
    require((r == VOREK_OK || r == VOREK_E_GAP) && (r == VOREK_E_GAP) == before.gap && o3.pos == before.stream.size() &&
                std::equal(before.stream.begin(), before.stream.end(), out.begin()),
            "a reset encoder does not give the stream of the bytes before the fault");
    vorek_encoder_free(enc);
}

// The stream, decoded fast and step by step: both stop at the first
// forcing byte they decode, with its fault, and hand out no byte the other
// does not.
void check_decoder(const Bytes& stream) {
    auto m = std::make_unique<CodeModel>();
    auto rd = std::make_unique<BitReader>();
    Reading reading{&stream, 0};
    Bytes reference;
    int lr = decompress_reference(*m, *rd, ByteSource{&reading, read_some}, ByteSink{&reference, append});
    Forced f;
    const size_t at = first_forcing(reference, f);
    if (f.code == VOREK_OK) {
        require(lr == VOREK_OK, "decompress_reference failed without a forcing byte");
    } else {
        require(lr == f.code && right_text(f, m->fault.text) && at + 1 == reference.size(),
                "decompress_reference does not stop at the forced fault with its text");
    }

    vorek_decoder* dec = vorek_decoder_create();
    require(dec != nullptr, "no memory for a decoder");
    Bytes out(vorek_decompress_bound(stream.size()) + 64, 0xa5);
    vorek_input in{stream.data(), stream.size(), 0};
    vorek_output o{out.data(), out.size(), 0};
    vorek_result r = vorek_decode(dec, &in, &o);
    if (r == VOREK_OK) r = vorek_decode_end(dec, &o);
    require(r == f.code, "the decoder's result is not decompress_reference's");
    if (f.code != VOREK_OK)
        require(right_text(f, vorek_decoder_fault(dec)), "the decoder's fault text is not the forced fault's");
    require(o.pos <= reference.size() && std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(o.pos), reference.begin()),
            "the decoder handed out bytes that decompress_reference does not");
    if (f.code != VOREK_OK) {
        vorek_output o2{out.data(), out.size(), o.pos};
        vorek_input in2{stream.data(), stream.size(), 0};
        require(vorek_decode(dec, &in2, &o2) == f.code && vorek_decode_end(dec, &o2) == f.code && o2.pos == o.pos &&
                    in2.pos == 0,
                "a call after the fault does not give the fault, or moved on");
        size_t written = 0;
        require(vorek_decompress(stream.data(), stream.size(), out.data(), out.size(), &written) == f.code,
                "vorek_decompress does not give the forced fault");
    }
    vorek_decoder_free(dec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const Bytes data = input_data(input, size, kFaultsLimit);
    check_encoder(data);
    check_decoder(data);
    // A stream that decodes to the bytes before the first forcing byte and
    // then to that byte: their code words as the reference writer gives
    // them (its update fails only after the forcing byte's code word is
    // written), and the input's bytes after it, so that the decoder meets
    // the fault with input ahead, where it decodes in runs.
    Forced f;
    const size_t at = first_forcing(data, f);
    if (f.code != VOREK_OK) {
        auto m = std::make_unique<CodeModel>();
        auto w = std::make_unique<BitWriter>();
        model_init(*m);
        bit_writer_init(*w);
        Bytes stream;
        ByteSink sink{&stream, append};
        for (size_t i = 0; i < at; ++i) {
            encode_symbol(*m, *w, data[i], sink);
            update_symbol_reference(*m, data[i]);
        }
        encode_symbol(*m, *w, data[at], sink);
        require(!failed(m->fault), "the reference writer failed before the forcing byte");
        finish_stream(*w, m->fault, sink);
        stream.insert(stream.end(), data.begin() + static_cast<ptrdiff_t>(at) + 1, data.end());
        check_decoder(stream);
    }
    return 0;
}
