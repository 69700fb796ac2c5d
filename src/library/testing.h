// For the library's own tests, in libhalvetor.a only (the shared library
// exports the interface alone).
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
