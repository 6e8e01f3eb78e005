// Where the coders' memory comes from: the caller's allocator, counted
// and failing, and the caller's own memory, a static arena included.  Each
// object is one block, taken when it is made; nothing after.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "test_support.h"

namespace {

using vt::Bytes;
using vt::kAbracadabra;
using vt::kAbracadabraStream;

// An allocator that counts its calls and the bytes out, and fails once it
// has given `allow` blocks.  Each block is offset by `skew` bytes from
// malloc's address, so that the coders see alignments malloc never gives.
struct Counting {
    size_t allow = SIZE_MAX;
    size_t skew = 0;
    size_t allocs = 0, frees = 0, refused = 0;
    size_t bytes_out = 0;
    std::vector<std::pair<void*, size_t>> live;
};

void* counting_alloc(void* opaque, size_t size) {
    Counting& c = *static_cast<Counting*>(opaque);
    if (c.allocs == c.allow) {
        ++c.refused;
        return nullptr;
    }
    ++c.allocs;
    char* raw = static_cast<char*>(std::malloc(size + c.skew));
    if (!raw) return nullptr;
    c.bytes_out += size;
    c.live.push_back({raw + c.skew, size});
    return raw + c.skew;
}

void counting_free(void* opaque, void* block) {
    Counting& c = *static_cast<Counting*>(opaque);
    ++c.frees;
    for (size_t i = 0; i < c.live.size(); ++i) {
        if (c.live[i].first != block) continue;
        c.bytes_out -= c.live[i].second;
        std::free(static_cast<char*>(block) - c.skew);
        c.live.erase(c.live.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    ADD_FAILURE() << "freed a block it was not given";
}

// The two coders behind one set of pointers, so that each case runs on both.
struct Coder {
    const char* name;
    void* (*create_with)(vorek_alloc_fn, vorek_free_fn, void*);
    void* (*init)(void*, size_t);
    void (*release)(void*);
    size_t (*size)();
    size_t (*alignment)();
    // The round trip's half: abracadabra in one direction, its stream in
    // the other; the bytes it gave.
    Bytes (*run)(void* object);
    Bytes expected;
};

Bytes run_encoder(void* object) {
    return vt::encode_stream(static_cast<vorek_encoder*>(object), kAbracadabra, 3, 5).bytes;
}
Bytes run_decoder(void* object) {
    return vt::decode_stream(static_cast<vorek_decoder*>(object), kAbracadabraStream, 3, 5).bytes;
}

const Coder kCoders[] = {
    {"encoder",
     [](vorek_alloc_fn a, vorek_free_fn f, void* o) -> void* { return vorek_encoder_create_with(a, f, o); },
     [](void* m, size_t s) -> void* { return vorek_encoder_init(m, s); },
     [](void* p) { vorek_encoder_free(static_cast<vorek_encoder*>(p)); }, vorek_encoder_size, vorek_encoder_alignment,
     run_encoder, kAbracadabraStream},
    {"decoder",
     [](vorek_alloc_fn a, vorek_free_fn f, void* o) -> void* { return vorek_decoder_create_with(a, f, o); },
     [](void* m, size_t s) -> void* { return vorek_decoder_init(m, s); },
     [](void* p) { vorek_decoder_free(static_cast<vorek_decoder*>(p)); }, vorek_decoder_size, vorek_decoder_alignment,
     run_decoder, kAbracadabra},
};

// One block per object from the caller's allocator, given back by free;
// none during the work, whatever the block's alignment.
TEST(Allocation, CountingAllocatorSeesOneBlockPerObject) {
    for (const Coder& c : kCoders) {
        for (size_t skew : {0, 1, 8, 24, 63}) {
            SCOPED_TRACE(std::string(c.name) + " skew " + std::to_string(skew));
            Counting count;
            count.skew = skew;
            void* object = c.create_with(counting_alloc, counting_free, &count);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(count.allocs, 1u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % c.alignment(), 0u);
            EXPECT_LE(count.bytes_out, c.size() + c.alignment());
            EXPECT_EQ(vt::hex(c.run(object)), vt::hex(c.expected));
            EXPECT_EQ(count.allocs, 1u) << "allocated during the work";
            c.release(object);
            EXPECT_EQ(count.frees, 1u);
            EXPECT_TRUE(count.live.empty());
        }
    }
}

// An allocator that fails gives no object and frees nothing; one of the
// two functions without the other is refused before any call; both null
// is malloc and free.
TEST(Allocation, FailingAllocatorAndHalfAnAllocator) {
    for (const Coder& c : kCoders) {
        SCOPED_TRACE(c.name);
        Counting none;
        none.allow = 0;
        EXPECT_EQ(c.create_with(counting_alloc, counting_free, &none), nullptr);
        EXPECT_EQ(none.refused, 1u);
        EXPECT_EQ(none.frees, 0u);

        Counting unused;
        EXPECT_EQ(c.create_with(counting_alloc, nullptr, &unused), nullptr);
        EXPECT_EQ(c.create_with(nullptr, counting_free, &unused), nullptr);
        EXPECT_EQ(unused.allocs + unused.refused + unused.frees, 0u);

        void* object = c.create_with(nullptr, nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(vt::hex(c.run(object)), vt::hex(c.expected));
        c.release(object);
    }
}

// The size and alignment are what placement needs: memory of exactly the
// size at the alignment takes an object, a byte less does not, and memory
// aligned less needs at most alignment - 1 more.  Freeing a placed object
// leaves the memory alone.
TEST(Allocation, PlacedInTheCallersMemory) {
    for (const Coder& c : kCoders) {
        SCOPED_TRACE(c.name);
        const size_t size = c.size(), align = c.alignment();
        ASSERT_GT(align, 0u);
        EXPECT_EQ(align & (align - 1), 0u) << "a power of two";
        std::vector<unsigned char> store(size + 2 * align);
        unsigned char* aligned = store.data() + (align - reinterpret_cast<uintptr_t>(store.data()) % align) % align;

        EXPECT_EQ(c.init(aligned, size - 1), nullptr);
        EXPECT_EQ(c.init(nullptr, size), nullptr);
        void* object = c.init(aligned, size);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % align, 0u);
        EXPECT_GE(static_cast<unsigned char*>(object), aligned);
        EXPECT_EQ(vt::hex(c.run(object)), vt::hex(c.expected));
        std::vector<unsigned char> before(aligned, aligned + size);
        c.release(object);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), aligned)) << "free touched the caller's memory";

        for (size_t off = 1; off < align; off += 7) {
            SCOPED_TRACE(off);
            void* moved = c.init(aligned + off, size + align - 1);
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % align, 0u);
            EXPECT_EQ(vt::hex(c.run(moved)), vt::hex(c.expected));
        }
    }
}

// A static arena holds an encoder and a decoder side by side for a round
// trip, with no allocator at all, and takes them again after a reset.
alignas(64) unsigned char arena[1 << 18];

TEST(Allocation, StaticArena) {
    const size_t enc_size = vorek_encoder_size(), dec_size = vorek_decoder_size();
    ASSERT_LE(vorek_encoder_alignment(), 64u);
    ASSERT_LE(vorek_decoder_alignment(), 64u);
    const size_t dec_at = (enc_size + 63) / 64 * 64;
    ASSERT_LE(dec_at + dec_size, sizeof arena);
    for (int round = 0; round < 2; ++round) {
        vorek_encoder* enc = vorek_encoder_init(arena, enc_size);
        vorek_decoder* dec = vorek_decoder_init(arena + dec_at, dec_size);
        ASSERT_TRUE(enc && dec);
        const Bytes input = vt::to_bytes("a static arena, no heap at all");
        vt::Streamed s = vt::encode_stream(enc, input, 4, 7);
        ASSERT_EQ(s.result, VOREK_OK);
        vt::Streamed back = vt::decode_stream(dec, s.bytes, 2, 3);
        ASSERT_EQ(back.result, VOREK_OK);
        EXPECT_TRUE(back.bytes == input);
        vorek_encoder_free(enc);
        vorek_decoder_free(dec);
    }
}

}  // namespace
