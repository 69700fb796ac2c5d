// The C interface over the conversion core (include/halvetor.h).
#include "halvetor.h"

extern "C" {

const char* halvetor_version(void) { return HALVETOR_VERSION; }

}  // extern "C"
