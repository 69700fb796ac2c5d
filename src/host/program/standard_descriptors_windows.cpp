// The standard descriptors on Windows. A closed one (a process started
// without that standard handle) would be taken by the next file the run
// opens, as on POSIX hosts: it is filled with the end of a pipe of its own
// that is used the wrong way round, so that reading standard input or
// writing standard output fails and is reported, and nothing ever reaches a
// file. Then all three are put into binary mode: the C runtime opens them in
// text mode, where it would write a CR before every line feed and end the
// input at a 0x1A by itself; the text streams do both their own way.
#include <fcntl.h>
#include <io.h>

#include "host/program/process.h"

namespace halvetor {

namespace host {

namespace {

bool is_closed(int fd) { return _get_osfhandle(fd) < 0; }

bool fill_with_pipe(int fd) {
    int ends[2];
    if (_pipe(ends, 512, _O_BINARY | _O_NOINHERIT) != 0) return false;
    // Standard input gets the end that cannot be read, the others the end
    // that cannot be written.
    const int wrong_end = fd == 0 ? ends[1] : ends[0];
    const bool filled = wrong_end == fd || _dup2(wrong_end, fd) == 0;
    for (const int end : ends) {
        if (end != fd) _close(end);
    }
    return filled;
}

}  // namespace

bool fill_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (is_closed(fd) && !fill_with_pipe(fd)) return false;
    }
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
    return true;
}

}  // namespace host

}  // namespace halvetor
