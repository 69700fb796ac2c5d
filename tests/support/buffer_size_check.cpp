// The build reads the stream buffer size from the program's header for the
// Python tests (test_settings.cmake); this stops the build where what it read
// is not the constant the program is compiled with.
#include "host/program/text_stream.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

static_assert(host::stream_buffer_capacity == HALVETOR_STREAM_BUFFER_CAPACITY_READ,
              "the build read another stream buffer size than host::stream_buffer_capacity");
