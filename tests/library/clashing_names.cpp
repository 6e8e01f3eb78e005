// A C++ program that links the static library and defines, at global
// scope, names that the library's internals use for their own: a text
// builder, a code model and its setup, a fault and its setter.  It builds
// only while the library keeps those names to itself, and shows at run
// time that each call reaches the program's own definition while the
// library still round-trips.
#include <cstdio>
#include <cstring>
#include <vector>

#include "vorek.h"

struct TextBuilder {
    char text[32];
    void add(const char* s);
};
void TextBuilder::add(const char* s) { std::strncat(text, s, sizeof text - std::strlen(text) - 1); }

// As a header of the program would declare them.
struct CodeModel {
    int nodes;
};
void model_init(CodeModel& m);
struct Fault {
    int code;
};
void set_fault(Fault& f, int code, const char* text);

void model_init(CodeModel& m) { m.nodes = 3; }
void set_fault(Fault& f, int code, const char*) { f.code = code + 1; }

int main() {
    TextBuilder t{};
    t.add("own ");
    t.add("builder");
    CodeModel m{};
    model_init(m);
    Fault f{};
    set_fault(f, 4, "");
    if (std::strcmp(t.text, "own builder") != 0 || m.nodes != 3 || f.code != 5) {
        std::fprintf(stderr, "a call reached another definition than the program's\n");
        return 1;
    }

    const char input[] = "abracadabra, abracadabra";
    std::vector<unsigned char> packed(vorek_compress_bound(sizeof input));
    std::vector<unsigned char> back(sizeof input);
    size_t packed_size = 0, back_size = 0;
    if (vorek_compress(input, sizeof input, packed.data(), packed.size(), &packed_size) != VOREK_OK ||
        vorek_decompress(packed.data(), packed_size, back.data(), back.size(), &back_size) != VOREK_OK ||
        back_size != sizeof input || std::memcmp(back.data(), input, sizeof input) != 0) {
        std::fprintf(stderr, "the library's round trip failed beside the program's names\n");
        return 1;
    }
    std::puts("the program's names and the library's round trip side by side");
    return 0;
}
