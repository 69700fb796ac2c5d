// The budget of the failing mallocs: FAILING_MALLOC_AFTER=N lets the first N
// allocations through and fails every later one. Unset, nothing fails.
#pragma once

#include <cerrno>
#include <cstdlib>

namespace allocation_budget {

inline long calls;

// Read at every call until the environment is there: the first calls may
// come before the C library has set it up.
inline bool may_allocate() {
    const char* limit = std::getenv("FAILING_MALLOC_AFTER");
    if (limit == nullptr) return true;
    if (calls >= std::atol(limit)) {
        errno = ENOMEM;
        return false;
    }
    ++calls;
    return true;
}

}  // namespace allocation_budget
