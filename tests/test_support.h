// Helpers shared by the unit tests: in-memory compression and decompression,
// code words read off the current tree, captured standard output, and a
// full consistency check of the model that does not rely on check_list.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bit_reader.h"
#include "bit_writer.h"
#include "compress.h"
#include "decompress.h"
#include "model.h"

namespace vt {

using Bytes = std::vector<unsigned char>;

inline Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A read-only stream over `data`; the data must outlive the stream.
inline FILE* memory_input(const Bytes& data) {
    static char empty = 0;
    void* p = data.empty() ? static_cast<void*>(&empty) : const_cast<unsigned char*>(data.data());
    FILE* f = fmemopen(p, data.size(), "rb");
    if (!f) std::abort();
    return f;
}

// A write-only stream that collects everything written to it.
struct MemoryOutput {
    char* buf = nullptr;
    size_t size = 0;
    FILE* file = nullptr;

    MemoryOutput() : file(open_memstream(&buf, &size)) {
        if (!file) std::abort();
    }
    ~MemoryOutput() {
        if (file) std::fclose(file);
        std::free(buf);
    }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    // Bytes that reached the stream so far.
    size_t written() {
        std::fflush(file);
        return size;
    }
    Bytes take() {
        std::fclose(file);
        file = nullptr;
        return Bytes(buf, buf + size);
    }
};

struct Compressed {
    Bytes stream;
    bool ok;  // false: the input lies in the format's gap
};

inline Compressed compress_bytes(const Bytes& input) {
    FILE* in = memory_input(input);
    MemoryOutput out;
    bool ok = compress_stream(in, out.file);
    std::fclose(in);
    return {out.take(), ok};
}

inline Bytes decompress_bytes(const Bytes& stream) {
    FILE* in = memory_input(stream);
    MemoryOutput out;
    decompress_stream(in, out.file);
    std::fclose(in);
    return out.take();
}

inline Bytes read_file(const std::string& path) {
    Bytes data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    return data;
}

inline std::string hex(const Bytes& data) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// The path from the root to `n` in the current tree, '0' for left, '1' for right.
inline std::string path_of(const Node* n) {
    std::string bits;
    for (; n->parent; n = n->parent) bits.insert(bits.begin(), n->parent->right == n ? '1' : '0');
    return bits;
}

inline std::string code_word(int byte) { return path_of(model.leaf_of[byte]); }

// `value` as `width` binary digits, most significant first.
inline std::string binary(unsigned value, int width) {
    std::string s;
    for (int i = width - 1; i >= 0; --i) s += ((value >> i) & 1u) ? '1' : '0';
    return s;
}

inline const Node* first_in_list() {
    const Node* n = model.root;
    while (n->prev) n = n->prev;
    return n;
}

// Every invariant of the model, checked from scratch: the list holds all 511
// nodes once in order of weight, one cell per block naming the block's last
// node, every parent link and every weight sum in the tree.
inline ::testing::AssertionResult model_is_consistent() {
    std::vector<int> visits(kNodeCount, 0);
    int count = 0;
    const Node* n = first_in_list();
    if (is_internal(n)) return ::testing::AssertionFailure() << "the list does not start with a leaf";
    std::vector<const HeadCell*> cells;
    for (; n; n = n->next) {
        int i = node_index(n);
        if (i < 0 || i >= kNodeCount || ++visits[i] > 1 || ++count > kNodeCount)
            return ::testing::AssertionFailure() << "node " << i << " repeats in the list";
        if (n->next && n->next->prev != n)
            return ::testing::AssertionFailure() << "prev link of the node after " << i;
        if (n->next && n->next->weight < n->weight)
            return ::testing::AssertionFailure() << "weight falls after node " << i;
        bool block_end = !n->next || n->next->weight != n->weight;
        if (!n->head) return ::testing::AssertionFailure() << "node " << i << " has no cell";
        if (n->next && !block_end && n->next->head != n->head)
            return ::testing::AssertionFailure() << "block split at node " << i;
        if (block_end) {
            if (n->head->node != n)
                return ::testing::AssertionFailure() << "cell of the block ending at " << i << " names another node";
            for (const HeadCell* c : cells)
                if (c == n->head) return ::testing::AssertionFailure() << "two blocks share a cell at " << i;
            cells.push_back(n->head);
        }
        if (!n->next && n != model.root) return ::testing::AssertionFailure() << "the list does not end at the root";
    }
    if (count != kNodeCount) return ::testing::AssertionFailure() << "the list holds " << count << " nodes";

    if (model.root != &model.nodes[0] || model.root->parent)
        return ::testing::AssertionFailure() << "the root moved";
    int leaves = 0;
    std::vector<const Node*> stack{model.root};
    while (!stack.empty()) {
        const Node* x = stack.back();
        stack.pop_back();
        int i = node_index(x);
        if (!is_internal(x)) {
            ++leaves;
            if (x->symbol != i - 255 || model.leaf_of[x->symbol] != x || x->left || x->right)
                return ::testing::AssertionFailure() << "bad leaf " << i;
            continue;
        }
        if (i >= 255 || !x->left || !x->right) return ::testing::AssertionFailure() << "bad internal node " << i;
        if (x->left->parent != x || x->right->parent != x)
            return ::testing::AssertionFailure() << "parent link below node " << i;
        if (x->weight != x->left->weight + x->right->weight)
            return ::testing::AssertionFailure() << "weight of node " << i << " is not the sum of its children";
        stack.push_back(x->left);
        stack.push_back(x->right);
        if (stack.size() > 600) return ::testing::AssertionFailure() << "the tree has a cycle";
    }
    if (leaves != 256) return ::testing::AssertionFailure() << leaves << " leaves reached from the root";
    return ::testing::AssertionSuccess();
}

// Everything `f` prints to standard output.
template <class F>
std::string capture_stdout(F&& f) {
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(tmp), 1);
    f();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    std::rewind(tmp);
    for (int c; (c = std::fgetc(tmp)) != EOF;) text += static_cast<char>(c);
    std::fclose(tmp);
    return text;
}

// For death tests of messages on standard output: send it where the death
// test looks.
inline void stdout_to_stderr() {
    std::fflush(stdout);
    dup2(2, 1);
}

// A regular expression that matches exactly `text`, nothing before or after.
inline std::string exactly(const std::string& text) {
    std::string re = "^";
    for (char c : text) {
        if (std::string(".[]{}()\\*+?|^$").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "$";
}

// The report of a failed internal check, with whatever unit and line.
inline std::string failed_check(const std::string& condition) {
    std::string re = exactly("Assertion failed at ");
    re.pop_back();
    std::string tail = exactly(": " + condition + "\n");
    return re + "[^ ]+ line [0-9]+" + tail.substr(1);
}

}  // namespace vt
