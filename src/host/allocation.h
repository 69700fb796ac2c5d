// The one way the conversion core takes memory, so that a library caller
// gets an error number, never the end of its process, when there is none,
// and so that a test can make any allocation fail.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace halvetor {

namespace host {

// Memory as operator new gives it: on failure the new handler, where one
// is set (the program's ends the run with its message), else std::bad_alloc.
void* allocate(std::size_t size);
void release(void* memory) noexcept;

// A failed allocation: throws std::bad_alloc. (A build without exceptions,
// the page's module, has no way to go on: it stops there.)
[[noreturn]] void out_of_memory();

// For tests: from now on the count's next allocations succeed and every
// one after them fails with std::bad_alloc, until called again; a negative
// count makes none fail.
void fail_allocations_after(long count);

template <typename T>
struct allocator {
    using value_type = T;
    allocator() = default;
    template <typename U>
    allocator(const allocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) out_of_memory();
        return static_cast<T*>(host::allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t) noexcept { release(memory); }
    template <typename U>
    bool operator==(const allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace host

namespace host {

// Bytes held in memory taken as above.
using byte_vector = std::vector<unsigned char, allocator<unsigned char>>;

}  // namespace host

}  // namespace halvetor
