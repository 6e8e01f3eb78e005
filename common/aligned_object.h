// The coders' objects on the heap.  Each holds a model whose nodes are
// aligned to a cache line, more than malloc promises, and the library
// takes no allocator but malloc and free (the WebAssembly build links
// nothing else).  So the object is placed at the first aligned address
// that leaves room before it for the address malloc gave, which release
// hands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace vorek::detail {

template <typename T>
T* create_aligned() {
    static_assert(std::is_trivially_destructible<T>::value, "release frees without a destructor");
    constexpr size_t align = alignof(T) > sizeof(void*) ? alignof(T) : sizeof(void*);
    void* raw = std::malloc(sizeof(T) + align + sizeof(void*));
    if (!raw) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + align - 1) & ~uintptr_t{align - 1};
    reinterpret_cast<void**>(at)[-1] = raw;
    return new (reinterpret_cast<void*>(at)) T;
}

template <typename T>
void release_aligned(T* object) {
    if (object) std::free(reinterpret_cast<void**>(object)[-1]);
}

}  // namespace vorek::detail
