#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/process.h"
#include "host/program_path.h"
#include "host/text_stream.h"

namespace fuzz {

namespace {

std::string directory;

void remove_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void write_all(int fd, const bytes& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0) {
            std::perror("write");
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

void prepare_process() {
    if (!directory.empty()) return;
    host::prepare_standard_streams();
    std::string pattern = (std::filesystem::temp_directory_path() / "halvetor_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    directory = pattern;
    std::atexit(remove_directory);
    TRANSLATIONSFILESDIR = directory + "/";
}

std::size_t buffer_size_for(unsigned char choice) {
    static const std::size_t sizes[] = {1, 2, 3, 4, 5, 7, 16, 61, 4096,
                                        std::numeric_limits<std::size_t>::max()};
    return sizes[choice % (sizeof sizes / sizeof sizes[0])];
}

int new_memory_file() {
    const int fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

void refill_memory_file(int fd, const bytes& contents) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    write_all(fd, contents);
    if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
}

bytes contents_of(int fd) {
    bytes result;
    unsigned char block[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(fd, block, sizeof block, offset);
        if (n < 0) std::abort();
        if (n == 0) return result;
        result.insert(result.end(), block, block + n);
        offset += n;
    }
}

void write_translation_file(const char* name, const bytes& contents) {
    const std::string path = directory + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("open");
        std::abort();
    }
    write_all(fd, contents);
    close(fd);
}

namespace {

void print_bytes(const char* label, const bytes& value) {
    std::fprintf(stderr, "%s (%zu bytes):", label, value.size());
    for (std::size_t i = 0; i < value.size() && i < 256; ++i) std::fprintf(stderr, " %02x", value[i]);
    std::fprintf(stderr, value.size() > 256 ? " ...\n" : "\n");
}

}  // namespace

void broken(const char* what, const bytes& input, const bytes& expected, const bytes& got) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
    std::fprintf(stderr, "first difference at output byte %zu\n", at);
    print_bytes("input", input);
    print_bytes("expected", expected);
    print_bytes("got", got);
    std::abort();
}

}  // namespace fuzz
