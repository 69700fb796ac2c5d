// For the library's own tests, in a library of the tests alone
// (src/library/testing.cpp); neither libhalvetor.a nor the shared library
// carries it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// From now on the next `count` allocations of the library succeed and every
// one after them fails, until called again; a negative count makes none fail.
void halvetor_testing_fail_allocation_after(long count);

#ifdef __cplusplus
}
#endif
