// The loop both programs run over the library's streaming calls.
#pragma once

#include "command_line.h"
#include "vorek.h"

// An encoder or a decoder, seen through its three calls.
struct Coder {
    void* object;
    vorek_result (*feed)(void* object, vorek_input* in, vorek_output* out);
    vorek_result (*end)(void* object, vorek_output* out);
    const char* (*fault)(const void* object);
};

// The calls of an encoder and of a decoder.
Coder encoder_calls(vorek_encoder* enc);
Coder decoder_calls(vorek_decoder* dec);

// Reads the input in blocks, feeds the coder, writes what it gives, then
// ends the stream.  Every failure takes the programs' one cleanup path:
// the message, the output discarded, the status.
void run_coder(const CommandFiles& files, const Coder& coder);
