// A malloc that fails after a number of calls, linked into a Windows build
// of the program, which is static and has no LD_PRELOAD: the linker sends
// every call of malloc, calloc and realloc in the program, the C++ runtime
// and the threads library here (--wrap), and FAILING_MALLOC_AFTER=N lets
// the first N made from the entry point on through. The C runtime's start-up
// before it copies the arguments with unchecked mallocs, which no program
// can answer for, so its calls are never failed; nor are the calls the C
// runtime makes inside its DLL.
#include <cstddef>

#include "allocation_budget.h"

namespace {

bool program_started;

bool may_allocate() { return !program_started || allocation_budget::may_allocate(); }

}  // namespace

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
int __real_wmain(int argc, wchar_t** argv);

void* __wrap_malloc(std::size_t size) { return may_allocate() ? __real_malloc(size) : nullptr; }

void* __wrap_calloc(std::size_t count, std::size_t size) {
    return may_allocate() ? __real_calloc(count, size) : nullptr;
}

void* __wrap_realloc(void* block, std::size_t size) {
    return may_allocate() ? __real_realloc(block, size) : nullptr;
}

int __wrap_wmain(int argc, wchar_t** argv) {
    program_started = true;
    return __real_wmain(argc, argv);
}
}  // extern "C"
