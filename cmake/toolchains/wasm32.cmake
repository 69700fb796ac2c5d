# WebAssembly for the web page, with Debian's clang and lld, wasi-libc
# (its headers and libraries under the multiarch name wasm32-wasi, which
# Debian's clang finds by itself), libc++-dev-wasm32 and
# libclang-rt-dev-wasm32. The build makes the page's modules and files
# (cmake/web_build.cmake), not the program.
# CMake has no platform file for WASI; Generic keeps it from guessing one.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
