// vorek_bench_input: writes the benchmark's generated inputs, the same bytes
// on every machine and every run, so that figures from different runs can be
// compared.
//
//   vorek_bench_input repeat SIZE OUT FILE...   the files in the given order,
//                                               again and again, cut to SIZE
//   vorek_bench_input random SIZE SEED OUT      SIZE bytes from splitmix64
//   vorek_bench_input text SIZE SEED OUT        English-like prose
//   vorek_bench_input binary SIZE SEED OUT      a mix of binary records
//   vorek_bench_input values OUT                each byte value once, 0 to 255
//
// text and binary stand in for the corpus where it is absent: made from
// splitmix64 and the fixed tables below with integer arithmetic only, so
// they too are the same bytes everywhere.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "splitmix64.h"

namespace {

[[noreturn]] void die(const char* what, const char* name) {
    std::fprintf(stderr, "vorek_bench_input: %s %s: %s\n", what, name, std::strerror(errno));
    std::exit(1);
}

uint64_t parse_count(const char* text) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end) {
        std::fprintf(stderr, "vorek_bench_input: not a number: %s\n", text);
        std::exit(2);
    }
    return v;
}

std::vector<unsigned char> read_whole(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) die("cannot open", path);
    std::vector<unsigned char> data;
    unsigned char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    if (std::ferror(f)) die("cannot read", path);
    std::fclose(f);
    return data;
}

void write_all(FILE* out, const void* data, size_t n, const char* path) {
    if (std::fwrite(data, 1, n, out) != n) die("cannot write", path);
}

void write_repeated(uint64_t size, const char* path, int count, char** files) {
    std::vector<unsigned char> cycle;
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned char> part = read_whole(files[i]);
        cycle.insert(cycle.end(), part.begin(), part.end());
    }
    if (cycle.empty() && size > 0) {
        std::fprintf(stderr, "vorek_bench_input: the files hold no bytes\n");
        std::exit(1);
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) die("cannot create", path);
    for (uint64_t left = size; left > 0;) {
        size_t n = left < cycle.size() ? static_cast<size_t>(left) : cycle.size();
        write_all(out, cycle.data(), n, path);
        left -= n;
    }
    if (std::fclose(out) != 0) die("cannot close", path);
}

void write_random(uint64_t size, uint64_t seed, const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (!out) die("cannot create", path);
    uint64_t state = seed;
    unsigned char buf[1 << 16];
    for (uint64_t left = size; left > 0;) {
        size_t n = left < sizeof buf ? static_cast<size_t>(left) : sizeof buf;
        for (size_t i = 0; i < n; i += 8) {
            uint64_t r = splitmix64_next(state);
            for (size_t k = 0; k < 8 && i + k < n; ++k) buf[i + k] = static_cast<unsigned char>(r >> (8 * k));
        }
        write_all(out, buf, n, path);
        left -= n;
    }
    if (std::fclose(out) != 0) die("cannot close", path);
}

// Common English words, most frequent first; word r is drawn with a weight
// proportional to 1 / (r + 1), as word frequencies in prose roughly are.
const char* const kWords[] = {
    "the", "of", "and", "to", "a", "in", "that", "he", "was", "it", "his", "her", "i", "with", "as",
    "had", "for", "she", "at", "you", "not", "but", "on", "be", "is", "by", "him", "they", "all", "said",
    "have", "from", "this", "were", "so", "which", "there", "one", "or", "would", "been", "me", "my",
    "when", "if", "what", "an", "no", "out", "them", "their", "could", "then", "up", "do", "into", "we",
    "more", "some", "did", "like", "about", "time", "very", "now", "before", "down", "only", "man",
    "little", "upon", "over", "any", "again", "after", "know", "such", "than", "come", "way", "made",
    "old", "never", "great", "long", "came", "how", "see", "where", "here", "much", "well", "day",
    "should", "first", "back", "through", "thought", "eyes", "own", "house", "good", "face", "night",
    "too", "hand", "young", "nothing", "other", "can", "went", "just", "even", "still", "away", "life",
    "took", "without", "room", "look", "seemed", "last", "place", "while", "knew", "mind", "might",
    "door", "once", "father", "heard", "being", "found", "every", "yet", "light", "head", "against",
    "though", "round", "thing", "mother", "those", "same", "left", "looked", "whose", "world", "under",
    "heart", "side", "among", "far", "woman", "voice", "water", "morning", "field", "road", "words",
    "began", "hour", "letter", "quite", "done", "because", "half", "across", "window", "together",
    "answered", "whole", "open", "tree", "white", "small", "dark", "country", "towards", "perhaps",
    "turned", "almost", "moment", "nearly", "evening", "stood", "church", "themselves", "behind",
    "something", "during", "however", "farmer", "silence", "interest", "afterwards", "question",
    "between", "remained", "occasion", "quietly", "business", "distance", "yesterday", "certainly",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// Draws an index below `count` with weight 1 / (index + 1).
class ZipfIndex {
public:
    explicit ZipfIndex(int count) {
        uint64_t total = 0;
        for (int r = 0; r < count; ++r) cumulative_.push_back(total += 1000000 / (r + 1));
    }
    int draw(uint64_t& state) const {
        uint64_t x = splitmix64_next(state) % cumulative_.back();
        size_t lo = 0, hi = cumulative_.size() - 1;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (cumulative_[mid] > x) hi = mid; else lo = mid + 1;
        }
        return static_cast<int>(lo);
    }

private:
    std::vector<uint64_t> cumulative_;
};

uint64_t below(uint64_t& state, uint64_t n) { return splitmix64_next(state) % n; }

// Buffers output and cuts it at exactly `size` bytes.
class SizedOutput {
public:
    SizedOutput(const char* path, uint64_t size) : path_(path), left_(size) {
        out_ = std::fopen(path, "wb");
        if (!out_) die("cannot create", path);
    }
    bool full() const { return left_ == 0; }
    void put(const std::string& bytes) {
        size_t n = bytes.size() < left_ ? bytes.size() : static_cast<size_t>(left_);
        write_all(out_, bytes.data(), n, path_);
        left_ -= n;
    }
    void close() {
        if (std::fclose(out_) != 0) die("cannot close", path_);
    }

private:
    const char* path_;
    uint64_t left_;
    FILE* out_;
};

// Sentences of 4 to 21 words with commas, ending in . ? or !, in lines of
// at most 68 characters and paragraphs of 3 to 9 sentences.
void write_text(uint64_t size, uint64_t seed, const char* path) {
    SizedOutput out(path, size);
    const ZipfIndex pick(kWordCount);
    uint64_t state = seed;
    size_t column = 0;
    while (!out.full()) {
        std::string paragraph;
        for (uint64_t sentences = 3 + below(state, 7); sentences > 0; --sentences) {
            uint64_t words = 4 + below(state, 18);
            for (uint64_t w = 0; w < words; ++w) {
                std::string word = kWords[pick.draw(state)];
                if (w == 0 || word == "i") word[0] = static_cast<char>(word[0] - 'a' + 'A');
                if (w + 1 == words) {
                    uint64_t end = below(state, 20);
                    word += end < 17 ? "." : end < 19 ? "?" : "!";
                } else if (below(state, 10) == 0) {
                    word += ",";
                }
                if (column > 0 && column + 1 + word.size() > 68) {
                    paragraph += '\n';
                    column = 0;
                }
                if (column > 0) {
                    paragraph += ' ';
                    ++column;
                }
                paragraph += word;
                column += word.size();
            }
        }
        paragraph += "\n\n";
        column = 0;
        out.put(paragraph);
    }
    out.close();
}

// Blocks of 256 to 4351 bytes, each one of: little-endian 32-bit integers,
// mostly small; a run of zero bytes; instruction-like bytes from a skewed
// table with some uniform ones between; NUL-terminated identifiers; a
// random walk in 16-bit samples.  Every byte value occurs.
void write_binary(uint64_t size, uint64_t seed, const char* path) {
    SizedOutput out(path, size);
    const ZipfIndex pick_word(kWordCount);
    const ZipfIndex pick_op(48);
    uint64_t state = seed;
    int sample = 0;
    while (!out.full()) {
        size_t length = 256 + below(state, 4096);
        std::string block;
        switch (below(state, 5)) {
            case 0:
                while (block.size() < length) {
                    uint64_t r = splitmix64_next(state);
                    uint32_t v = static_cast<uint32_t>(r >> (32 + r % 32));
                    for (int k = 0; k < 4; ++k) block += static_cast<char>(v >> (8 * k));
                }
                break;
            case 1:
                block.assign(length / 4, '\0');
                break;
            case 2:
                while (block.size() < length) {
                    int op = below(state, 8) == 0 ? static_cast<int>(below(state, 256))
                                                  : (pick_op.draw(state) * 37 + 0x48) % 256;
                    block += static_cast<char>(op);
                }
                break;
            case 3:
                while (block.size() < length) {
                    block += kWords[pick_word.draw(state)];
                    if (below(state, 3) == 0) {
                        block += '_';
                        block += kWords[pick_word.draw(state)];
                    }
                    block += '\0';
                }
                break;
            default:
                while (block.size() < length) {
                    sample += static_cast<int>(below(state, 17)) - 8;
                    sample = sample < 0 ? 0 : sample > 65535 ? 65535 : sample;
                    block += static_cast<char>(sample & 0xff);
                    block += static_cast<char>(sample >> 8);
                }
                break;
        }
        out.put(block);
    }
    out.close();
}

// Each of the 256 byte values once, in order: 256 first occurrences and
// nothing else, the costliest start a stream can have.
void write_values(const char* path) {
    unsigned char values[256];
    for (int i = 0; i < 256; ++i) values[i] = static_cast<unsigned char>(i);
    FILE* out = std::fopen(path, "wb");
    if (!out) die("cannot create", path);
    write_all(out, values, sizeof values, path);
    if (std::fclose(out) != 0) die("cannot close", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "repeat") == 0) {
        write_repeated(parse_count(argv[2]), argv[3], argc - 4, argv + 4);
    } else if (argc == 5 && std::strcmp(argv[1], "random") == 0) {
        write_random(parse_count(argv[2]), parse_count(argv[3]), argv[4]);
    } else if (argc == 5 && std::strcmp(argv[1], "text") == 0) {
        write_text(parse_count(argv[2]), parse_count(argv[3]), argv[4]);
    } else if (argc == 5 && std::strcmp(argv[1], "binary") == 0) {
        write_binary(parse_count(argv[2]), parse_count(argv[3]), argv[4]);
    } else if (argc == 3 && std::strcmp(argv[1], "values") == 0) {
        write_values(argv[2]);
    } else {
        std::fprintf(stderr,
                     "usage: %s repeat SIZE OUT FILE...\n"
                     "       %s random SIZE SEED OUT\n"
                     "       %s text SIZE SEED OUT\n"
                     "       %s binary SIZE SEED OUT\n"
                     "       %s values OUT\n",
                     argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    return 0;
}
