// The coders' objects in one block of memory: from malloc, from the
// caller's allocator, or the caller's own.  Each holds a model whose nodes
// are aligned to a cache line, more than malloc promises, so the object is
// placed at the first aligned address that leaves room before it for a
// note of where its block came from, which release reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "vorek.h"

namespace vorek::detail {

// Where an object's block came from: `release` is null for the caller's
// own memory, which is never freed.
struct ObjectOrigin {
    void* block;
    vorek_free_fn release;
    void* opaque;
};

template <typename T>
constexpr size_t object_alignment() {
    return alignof(T) > alignof(ObjectOrigin) ? alignof(T) : alignof(ObjectOrigin);
}

// Bytes a T takes in a block aligned to object_alignment<T>(): the note
// fits in the alignment's room before it.
template <typename T>
constexpr size_t object_size() {
    static_assert(sizeof(ObjectOrigin) <= object_alignment<T>(), "the note fits before the object");
    return object_alignment<T>() + sizeof(T);
}

// Places a T in [block, block + size) with its note; null when it does not fit.
template <typename T>
T* place_object(void* block, size_t size, vorek_free_fn release, void* opaque) {
    static_assert(std::is_trivially_destructible<T>::value, "release frees without a destructor");
    constexpr size_t align = object_alignment<T>();
    if (!block) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t at = (start + sizeof(ObjectOrigin) + align - 1) & ~uintptr_t{align - 1};
    if (size < at - start || size - (at - start) < sizeof(T)) return nullptr;
    new (reinterpret_cast<ObjectOrigin*>(at) - 1) ObjectOrigin{block, release, opaque};
    return new (reinterpret_cast<void*>(at)) T;
}

inline void* malloc_block(void*, size_t size) { return std::malloc(size); }
inline void free_block(void*, void* block) { std::free(block); }

// A T in one block from alloc (malloc where both functions are null).
template <typename T>
T* create_object(vorek_alloc_fn alloc, vorek_free_fn release, void* opaque) {
    if (!alloc != !release) return nullptr;
    if (!alloc) {
        alloc = malloc_block;
        release = free_block;
    }
    // Any alignment of the block: room for the note and for the way to
    // the next aligned address.
    const size_t size = object_size<T>() + object_alignment<T>() - 1;
    void* block = alloc(opaque, size);
    T* object = place_object<T>(block, size, release, opaque);
    if (!object && block) release(opaque, block);
    return object;
}

template <typename T>
void release_object(T* object) {
    if (!object) return;
    const ObjectOrigin origin = reinterpret_cast<const ObjectOrigin*>(object)[-1];
    if (origin.release) origin.release(origin.opaque, origin.block);
}

}  // namespace vorek::detail
