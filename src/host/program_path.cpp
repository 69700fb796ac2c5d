#include "host/program_path.h"

#include <unistd.h>

std::string program_name;
std::string TRANSLATIONSFILESDIR;

namespace host {

std::string running_program_path(const char* argv0) {
    // The kernel's link to the executable names the real file, so a program
    // started through a symlink or from PATH still finds its tables.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return argv0 != nullptr ? argv0 : "";
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace host
