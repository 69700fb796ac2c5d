// A malloc that fails after a number of calls, for LD_PRELOAD into a
// dynamically linked build of the program: FAILING_MALLOC_AFTER=N lets the
// first N calls of malloc, calloc, realloc and the aligned allocations
// through and fails every later one. Unset, nothing fails.
#include <cerrno>
#include <cstddef>

#include "allocation_budget.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

using allocation_budget::may_allocate;

extern "C" {

void* malloc(std::size_t size) { return may_allocate() ? __libc_malloc(size) : nullptr; }

void* calloc(std::size_t count, std::size_t size) {
    return may_allocate() ? __libc_calloc(count, size) : nullptr;
}

void* realloc(void* block, std::size_t size) {
    return may_allocate() ? __libc_realloc(block, size) : nullptr;
}

void* memalign(std::size_t alignment, std::size_t size) {
    return may_allocate() ? __libc_memalign(alignment, size) : nullptr;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    void* const result = memalign(alignment, size);
    if (result == nullptr) return ENOMEM;
    *block = result;
    return 0;
}

}  // extern "C"
