// Helpers for the in-process stream cases: the buffer sizes every case runs
// with and literal patterns for death tests. Files in memory and temporary
// directories come from the test support (test_files.h).
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace fixtures {

// The sizes a stream's system calls are cut to: one, two and three bytes put
// every byte of a short case on a buffer boundary; the last is the normal
// buffer.
constexpr std::size_t normal_buffer = std::numeric_limits<std::size_t>::max();
inline const std::size_t buffer_sizes[] = {1, 2, 3, normal_buffer};

std::string buffer_size_name(std::size_t size);

// Why a death test that checks its child's descriptors or files skips
// where gtest starts the test anew (see support::death_tests_fork).
inline const char* const death_test_runs_anew =
    "gtest's death test starts the test anew here, with descriptors and files of its own";

// A regular expression that matches `text` literally.
std::string matching_text(const std::string& text);

}  // namespace fixtures
