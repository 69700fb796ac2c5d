// The library's test hook, linked into its tests alone: neither
// libhalvetor.a nor libhalvetor.so carries it.
#include "library/testing.h"

#include "host/allocation.h"

void halvetor_testing_fail_allocation_after(long count) {
    halvetor::host::fail_allocations_after(count);
}
