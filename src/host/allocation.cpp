/*
 * Memory comes from malloc behind one process-wide countdown; a spent countdown fails at once,
 * without the new handler that a real shortage calls first.
 */
#include "host/allocation.h"

#include <atomic>
#include <cstdlib>

namespace halvetor {

namespace host {

namespace {

// Allocations left before they fail; negative: none fails.
std::atomic<long> allocations_left{-1};

bool allocation_may_succeed() {
    long left = allocations_left.load(std::memory_order_relaxed);
    // A failed exchange reloads left. After a count of 2, calls see 2, 1, then 0, which stays and
    // fails.
    while (left > 0 &&
           !allocations_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left != 0;
}

}  // namespace

void out_of_memory() {
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

void* allocate(std::size_t size) {
    if (!allocation_may_succeed()) out_of_memory();
    // malloc(0) may return null, which would pass for a shortage.
    if (size == 0) size = 1;
    for (;;) {
        if (void* memory = std::malloc(size)) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) out_of_memory();
        handler();
    }
}

void release(void* memory) noexcept { std::free(memory); }

void fail_allocations_after(long count) { allocations_left.store(count, std::memory_order_relaxed); }

}  // namespace host

}  // namespace halvetor
