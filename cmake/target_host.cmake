# What the build takes from the machine it builds for. A toolchain file names
# only the system, the processor and the compiler; everything else follows
# from those here.
#
# HALVETOR_HOST: posix, windows or browser, the suffix of the host layer's
# files that differ between hosts (src/host/*_posix.cpp, *_windows.cpp,
# *_browser.cpp); browser is the WebAssembly of the web page
# (cmake/toolchains/wasm32.cmake), which builds the page, not the program.
# HALVETOR_DEB_ARCHITECTURE: the Debian name of the processor.

if(WIN32)
  set(HALVETOR_HOST windows)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  set(HALVETOR_HOST browser)
else()
  set(HALVETOR_HOST posix)
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" halvetor_processor)
if(halvetor_processor MATCHES "^(x86_64|amd64)$")
  set(HALVETOR_DEB_ARCHITECTURE amd64)
elseif(halvetor_processor MATCHES "^(aarch64|arm64)$")
  set(HALVETOR_DEB_ARCHITECTURE arm64)
elseif(halvetor_processor MATCHES "^i.86$")
  set(HALVETOR_DEB_ARCHITECTURE i386)
else()
  set(HALVETOR_DEB_ARCHITECTURE ${halvetor_processor})
endif()

# How the programs are linked, one choice (HALVETOR_STATIC):
#   ON          the program statically: it starts in a fraction of the time
#               of one that loads libstdc++, and needs nothing from the
#               machine it runs on; the default here.
#   EVERYTHING  every program statically, the tests' too; the default of a
#               build for another system or processor: qemu-user then needs
#               no libraries of the target, and the Windows programs need no
#               DLL from the MinGW runtime.
#   OFF         every program as the system links it.
if(CMAKE_CROSSCOMPILING OR WIN32)
  set(halvetor_static_default EVERYTHING)
else()
  set(halvetor_static_default ON)
endif()
# A tree configured when the choice was an ON/OFF option holds it as a BOOL
# that knew no EVERYTHING: it takes the default again.
get_property(halvetor_static_type CACHE HALVETOR_STATIC PROPERTY TYPE)
if(halvetor_static_type STREQUAL "BOOL")
  unset(HALVETOR_STATIC CACHE)
endif()
set(HALVETOR_STATIC ${halvetor_static_default} CACHE STRING
    "Link the program statically (ON), every program (EVERYTHING) or none (OFF)")
set_property(CACHE HALVETOR_STATIC PROPERTY STRINGS ON EVERYTHING OFF)

# How the build machine runs the target's programs: CTest starts the
# executables through it, and the Python layers get it as their runner
# prefix. It sets HALVETOR_EMULATOR to the emulator's name, by which a test
# that cannot run under it knows to skip. Wine gets a prefix of its own in
# the build tree, made by the first run, its chatter on standard error
# turned off and a UTF-8 locale, by which it turns the Unix arguments into
# Windows ones.
# The web page's build runs nothing of its own here (its tests run in a
# browser), so it needs no emulator.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR
   AND NOT HALVETOR_HOST STREQUAL "browser")
  find_program(HALVETOR_ENV env)
  if(WIN32)
    find_program(HALVETOR_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    if(HALVETOR_WINE)
      set(HALVETOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
      # cmake/wine_runner.sh starts Wine's server and services first, so
      # that they keep no test's streams open.
      set(CMAKE_CROSSCOMPILING_EMULATOR ${HALVETOR_ENV} HALVETOR_EMULATOR=wine WINEDEBUG=-all
          LC_ALL=C.UTF-8 WINEPREFIX=${HALVETOR_WINE_PREFIX} HALVETOR_WINE=${HALVETOR_WINE}
          ${CMAKE_CURRENT_LIST_DIR}/wine_runner.sh)
    endif()
  else()
    find_program(HALVETOR_QEMU qemu-${halvetor_processor})
    if(HALVETOR_QEMU)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${HALVETOR_ENV}
          HALVETOR_EMULATOR=qemu-${halvetor_processor} ${HALVETOR_QEMU})
    endif()
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND HALVETOR_TESTS)
    message(STATUS "No emulator for ${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR}: "
                   "the tests are built but cannot run here")
  endif()
endif()
# The runner as one shell line in the build tree (runner.txt), for running
# the target's programs by hand or from a script:
#   $(cat build-windows/runner.txt) build-windows/halvetor.exe -version
if(CMAKE_CROSSCOMPILING_EMULATOR)
  string(JOIN " " halvetor_runner_line ${CMAKE_CROSSCOMPILING_EMULATOR})
  file(WRITE ${CMAKE_BINARY_DIR}/runner.txt "${halvetor_runner_line}\n")
endif()
