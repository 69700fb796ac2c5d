# Linux on arm64, with Debian's cross compiler (g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The project itself is C++ only; GoogleTest's own project needs C too.
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
