# The layers of tests of the target being built, listed once: each is a
# folder of tests/ and the ctest label of its tests. tests/CMakeLists.txt
# adds the folders, labels their tests and gives each test the layer's
# timeout; tests/run_all.sh reads the list from the build tree
# (test-layers.txt) to run and report a layer at a time.
#
# A layer is its label, its rough time, its timeout and what it checks:
# the rough time of the whole layer on a machine with two cores, as the
# test command announces it, and the seconds that any one test of it may take before
# ctest stops it as hung (a few times the longest it takes there, the
# sanitizer build and a busy machine included). A skipped layer is
# "label|why the target cannot run it": a folder of tests or a layer of the
# test command that this target goes without. No text holds a semicolon,
# which would split its entry in two (CMake's lists are kept so).
#
# A build for another host runs its tests under an emulator
# (cmake/target_host.cmake) and leaves out what checks nothing of the
# target's program (the completion, the README, the runner, the checkout, the layering).
# A Linux target keeps the faults layer: strace traces the emulator, whose
# system calls are the program's; its cases that need the program started
# without the runner skip themselves there.

# What each layer checks, written once for every target: a target's table
# below adds only what it does otherwise, in brackets after it. The README's
# table of test folders starts each layer's row with the same text
# (tests/readme holds it so).
set(halvetor_layer_checks
  "unit|entry numbers, lookups, substitutes, the IBM 555 arithmetic"
  "cli|the real program in a scratch directory: every message, status and file effect"
  "ibm_555|the IBM 555 conversions over whole code grids"
  "tables|the translation files: format, examples, round trips, a cross-check with iconv"
  "install|the installed tree and library, the Debian packages and lintian, the manual pages, the library's C examples built against an installed tree, the samples"
  "streams|text streams and the table loader at buffer sizes 1, 2, 3 and normal"
  "fuzz|the fuzzers' corpus through every build of the block loop"
  "exhaustive|every lead byte with every second byte through every conversion"
  "faults|full disks, closed streams and pipes, failing reads, bad tables, memory that runs out"
  "equivalence|the block loop, in every build the processor runs, against the byte-wise loop"
  "words|the loop of the words against a plain parse of each whole run (the likeliest words, or the longest match into and out of JIS EUC), and the word files' faults"
  "library|the C interface from C: every direction against the program in pieces, errors, the bound, threads, failing allocations"
  "completion|the bash completion, sourced alone in a plain bash"
  "readme|the README's iconv pipelines and archive commands, run as written"
  "runner|the test command's own machinery: layers, packages, the closing block"
  "checkout|translation files, samples and corpus come out of git byte for byte"
  "layering|the order of the layers of src: no file includes a header of a layer above its own"
  "samples|the samples in all ten directions, in every build of the block loop")

# A layer of a target is "label|rough time|timeout" or
# "label|rough time|timeout|what this target does otherwise", which is
# added in brackets, or which takes the text's place where it begins with
# "instead".
if(NOT CMAKE_CROSSCOMPILING)
  set(HALVETOR_LAYER_TABLE
    "unit|1 s|30"
    "cli|5 s|60"
    "ibm_555|1 s|60"
    "tables|20 s|120"
    "install|30 s|120"
    "streams|5 s|60"
    "fuzz|1 s|60"
    "exhaustive|10 s|120"
    "faults|5 s|120"
    "equivalence|2 min|120"
    "words|15 s|120"
    "library|3 s|60"
    "completion|1 s|30"
    "readme|1 s|60"
    "runner|5 s|120"
    "checkout|2 s|60"
    "layering|1 s|60"
    "samples|1 s|60")
  set(HALVETOR_SKIPPED_LAYERS)
elseif(WIN32)
  set(HALVETOR_LAYER_TABLE
    "unit|10 s|60|built with MinGW-w64"
    "streams|10 s|60|buffers, read-ahead and write-behind"
    "fuzz|5 s|120|built with MinGW-w64"
    "words|40 s|300"
    "library|40 s|300|through the DLL"
    "cli|1 min|300|also file names and the Windows launcher"
    "ibm_555|10 s|120|every pair both ways"
    "exhaustive|30 s|300|through the program"
    "install|10 s|300|instead the zip with the program, the DLL, their tables, header, libraries and texts, and the samples converted"
    "samples|30 s|120")
  set(HALVETOR_SKIPPED_LAYERS
    "equivalence|under Wine it takes some 45 min of processor time (2,763 s measured), too long for CI, and its three builds of the block loop are the x86-64 code that the Linux equivalence layer checks"
    "faults|strace, process limits and /proc are Linux means, and Wine runs its own threads"
    "tables|the translation files are the same bytes for every target, and their check through the program runs on the Linux targets"
    "sanitize|MinGW-w64 has no AddressSanitizer runtime"
    "thread-sanitize|MinGW-w64 has no ThreadSanitizer runtime: the threads test runs in the library layer without it"
    "large-input|it measures the process's memory, which under Wine is Wine's")
else()
  set(HALVETOR_LAYER_TABLE
    "unit|5 s|60"
    "streams|15 s|120|buffers, read-ahead and write-behind, failures"
    "equivalence|2 min|300|at every offset, the target's build"
    "words|40 s|300"
    "library|15 s|120|through the shared library"
    "fuzz|5 s|120|the target's build"
    "cli|10 s|120"
    "faults|5 s|120|instead failing writes and reads (strace), closed pipes, cut-off pairs"
    "ibm_555|5 s|120|every pair both ways"
    "exhaustive|30 s|300|through the program"
    "tables|10 s|120|instead the translation files' check through the program"
    "samples|5 s|120|against the x86-64 bytes, and with the block loop's build forced"
    "install|15 s|300|instead the install tree and library, and the .debs of the target's architecture")
  set(HALVETOR_SKIPPED_LAYERS
    "sanitize|the sanitizers' runtimes need a dynamically linked program, and the target's are static (qemu-user then needs no libraries of the target)"
    "thread-sanitize|the threads test runs in the library layer without it: the ThreadSanitizer build is the build machine's, as the sanitizer build is"
    "libfuzzer|the fuzzers run as the build machine's clang build, and their corpus runs above"
    "large-input|it measures the process's memory, which under qemu-user is the emulator's")
endif()

# The labels, and each layer's timeout as HALVETOR_LAYER_TIMEOUT_<label>;
# the list goes into the build tree one line a layer, its fields between
# tabs: "layer", label, rough time, what it checks; "skipped", label, why.
set(HALVETOR_TEST_LAYERS)
set(halvetor_layer_lines)
foreach(entry ${halvetor_layer_checks})
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} label)
  math(EXPR what_at "${bar} + 1")
  string(SUBSTRING "${entry}" ${what_at} -1 halvetor_layer_checks_${label})
endforeach()
foreach(entry ${HALVETOR_LAYER_TABLE})
  string(REPLACE "|" ";" fields "${entry}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 3 AND NOT field_count EQUAL 4)
    message(FATAL_ERROR "cmake/test_layers.cmake: a layer is label|time|timeout[|otherwise], not: ${entry}")
  endif()
  list(GET fields 0 label)
  list(GET fields 1 rough_time)
  list(GET fields 2 timeout)
  if(NOT DEFINED halvetor_layer_checks_${label})
    message(FATAL_ERROR "cmake/test_layers.cmake: no text says what the layer ${label} checks")
  endif()
  set(what "${halvetor_layer_checks_${label}}")
  if(field_count EQUAL 4)
    list(GET fields 3 otherwise)
    if(otherwise MATCHES "^instead (.*)$")
      set(what "${CMAKE_MATCH_1}")
    else()
      string(APPEND what " (${otherwise})")
    endif()
  endif()
  list(APPEND HALVETOR_TEST_LAYERS ${label})
  set(HALVETOR_LAYER_TIMEOUT_${label} ${timeout})
  string(APPEND halvetor_layer_lines "layer\t${label}\t${rough_time}\t${what}\n")
endforeach()
foreach(entry ${HALVETOR_SKIPPED_LAYERS})
  string(FIND "${entry}" "|" bar)
  if(bar EQUAL -1)
    message(FATAL_ERROR "cmake/test_layers.cmake: a skipped layer is label|why, not: ${entry}")
  endif()
  string(SUBSTRING "${entry}" 0 ${bar} label)
  math(EXPR reason_at "${bar} + 1")
  string(SUBSTRING "${entry}" ${reason_at} -1 reason)
  string(APPEND halvetor_layer_lines "skipped\t${label}\t${reason}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/test-layers.txt "${halvetor_layer_lines}")
