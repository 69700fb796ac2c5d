// Closed standard descriptors on a POSIX host. A descriptor left closed
// would be taken by the next file the run opens: the input file would become
// standard input, the output file standard error, and messages would be
// written into the user's output. Each closed one is filled with an end of
// a pipe that the program holds alone and uses the wrong way round, so that
// reading standard input or writing standard output fails and is reported,
// and nothing ever reaches a file. A pipe needs no file system (a chroot or
// a container may have no /dev) and no permission.
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "host/program/process.h"

namespace halvetor {

namespace host {

namespace {

bool is_closed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// The pipe's two ends, moved above the standard descriptors: the system
// gives the lowest free numbers, which may be the closed standard ones the
// wrong way round.
bool open_pipe_above_standard(int& read_end, int& write_end) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    read_end = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
    write_end = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
    close(ends[0]);
    close(ends[1]);
    if (read_end >= 0 && write_end >= 0) return true;
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
    return false;
}

}  // namespace

bool fill_closed_standard_descriptors() {
    bool closed[3];
    bool any_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        closed[fd] = is_closed(fd);
        any_closed = any_closed || closed[fd];
    }
    if (!any_closed) return true;
    int read_end;
    int write_end;
    if (!open_pipe_above_standard(read_end, write_end)) return false;
    // Standard input gets the end that cannot be read, standard output and
    // standard error the end that cannot be written.
    bool filled = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (closed[fd] && dup2(fd == 0 ? write_end : read_end, fd) != fd) filled = false;
    }
    close(read_end);
    close(write_end);
    return filled;
}

}  // namespace host

}  // namespace halvetor
