// The program started by a Windows process, with standard handles that a
// Windows parent makes. Under Wine a Linux parent's pipes are no Windows
// pipes: the program cannot ask them how many bytes wait, so the pacing of
// a pipe and a missing standard handle are only seen from here.
//
// HALVETOR_PROGRAM names halvetor.exe (a Unix path under Wine is taken as
// one on the drive of the current directory).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// Long enough for a slow Wine start; the program answers in milliseconds.
constexpr DWORD patience_ms = 20000;

std::wstring wide(const std::string& text) {
    std::wstring result(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           result.data(), static_cast<int>(result.size()));
    result.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return result;
}

std::string narrow(const std::wstring& text) {
    std::string result(text.size() * 3, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                            static_cast<int>(result.size()), nullptr, nullptr);
    result.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return result;
}

// The program's full Windows path, as it names itself in its messages.
std::wstring program_path() {
    const char* given = std::getenv("HALVETOR_PROGRAM");
    if (given == nullptr) return std::wstring();
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(wide(given).c_str(), MAX_PATH * 4, full, nullptr);
    return length == 0 || length >= MAX_PATH * 4 ? std::wstring() : std::wstring(full, length);
}

// One end of a pipe for the child (inherited) and one for this process.
struct pipe_ends {
    HANDLE child = nullptr;
    HANDLE ours = nullptr;
};

// child_reads: the child gets the reading end (its standard input).
pipe_ends make_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return {};
    pipe_ends ends{child_reads ? read_end : write_end, child_reads ? write_end : read_end};
    SetHandleInformation(ends.ours, HANDLE_FLAG_INHERIT, 0);
    return ends;
}

void close(HANDLE& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
}

// A running halvetor.exe, its standard handles given (nullptr: none).
class child_process {
public:
    child_process(const std::wstring& arguments, HANDLE input, HANDLE output, HANDLE error) {
        std::wstring line = L"\"" + program_path() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started)) {
            CloseHandle(started.hThread);
            process_ = started.hProcess;
        }
    }
    ~child_process() {
        if (process_ == nullptr) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
        CloseHandle(process_);
    }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool started() const { return process_ != nullptr; }

    // The exit status, or -1 where the process did not end in time.
    long status() {
        if (WaitForSingleObject(process_, patience_ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return static_cast<long>(code);
    }

private:
    HANDLE process_ = nullptr;
};

// Reads from a pipe until `wanted` bytes have come or the time is up; the
// bytes that came.
std::string read_at_least(HANDLE pipe, std::size_t wanted) {
    std::string got;
    const ULONGLONG deadline = GetTickCount64() + patience_ms;
    while (got.size() < wanted && GetTickCount64() < deadline) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) break;
        if (waiting == 0) {
            Sleep(5);
            continue;
        }
        char buffer[4096];
        DWORD count = 0;
        if (!ReadFile(pipe, buffer, sizeof buffer < waiting ? sizeof buffer : waiting, &count,
                      nullptr)) {
            break;
        }
        got.append(buffer, count);
    }
    return got;
}

// Everything up to the end of the pipe.
std::string read_to_end(HANDLE pipe) {
    std::string got;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        got.append(buffer, count);
    }
    return got;
}

class WindowsParent : public testing::Test {
protected:
    void SetUp() override {
        if (program_path().empty()) GTEST_SKIP() << "HALVETOR_PROGRAM names no program";
    }
};

// Each line written into a Windows pipe comes out converted before the next
// is sent: the program asks the pipe whether more is waiting, and finding
// nothing, writes out what it holds before it waits.
TEST_F(WindowsParent, EachLineOfAPipeComesOutBeforeTheNextIsSent) {
    struct line {
        const char* gb;
        const char* big5;
    };
    const line lines[] = {
        {"line 1 \xd6\xd0\xce\xc4\n", "line 1 \xa4\xa4\xa4\xe5\r\n"},   // 中文
        {"\xb9\xfa\xbc\xd2\n", "\xb0\xea\xae\x61\r\n"},                  // 国家 into 國家
        {"plain ASCII, no CR\n", "plain ASCII, no CR\r\n"},
    };
    pipe_ends input = make_pipe(true);
    pipe_ends output = make_pipe(false);
    ASSERT_TRUE(input.ours != nullptr && output.ours != nullptr);
    child_process child(L"-gb - -big -", input.child, output.child, GetStdHandle(STD_ERROR_HANDLE));
    close(input.child);
    close(output.child);
    ASSERT_TRUE(child.started());

    for (const line& each : lines) {
        DWORD written = 0;
        const std::string gb = each.gb;
        ASSERT_TRUE(WriteFile(input.ours, gb.data(), static_cast<DWORD>(gb.size()), &written,
                              nullptr));
        ASSERT_EQ(read_at_least(output.ours, std::string(each.big5).size()), each.big5)
            << "the converted line did not come out while the pipe waited for the next";
    }
    close(input.ours);
    EXPECT_EQ(read_to_end(output.ours), "");
    EXPECT_EQ(child.status(), 0);
    close(output.ours);
}

// A standard handle the parent did not give is filled with a pipe used the
// wrong way round: reading standard input, or writing standard output,
// fails with the message and status 1, and nothing is taken for an empty
// input or written anywhere.
TEST_F(WindowsParent, AMissingStandardHandleFailsTheRunWithItsMessage) {
    struct missing {
        const char* handle;
        bool input_given;
        const char* arguments;
        const char* message;
    };
    const missing cases[] = {
        {"input", false, "-big - -ibm -", "Couldn't read input file: \"-\"\r\n"},
        {"output", true, "-big - -ibm -", "Couldn't write output file: \"-\"\r\n"},
    };
    for (const missing& each : cases) {
        SCOPED_TRACE(each.handle);
        pipe_ends input = make_pipe(true);
        pipe_ends output = make_pipe(false);
        pipe_ends error = make_pipe(false);
        ASSERT_TRUE(input.ours != nullptr && output.ours != nullptr && error.ours != nullptr);
        child_process child(wide(each.arguments), each.input_given ? input.child : nullptr,
                            each.input_given ? nullptr : output.child, error.child);
        close(input.child);
        close(output.child);
        close(error.child);
        ASSERT_TRUE(child.started());
        const std::string text = "text \xa4\xa4\n";
        DWORD written = 0;
        WriteFile(input.ours, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        close(input.ours);
        EXPECT_EQ(read_to_end(error.ours), narrow(program_path()) + ": " + each.message);
        EXPECT_EQ(read_to_end(output.ours), "");
        EXPECT_EQ(child.status(), 1);
        close(output.ours);
        close(error.ours);
    }
}

}  // namespace
