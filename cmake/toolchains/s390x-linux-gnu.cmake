# Linux on IBM Z (s390x, big-endian), with Debian's cross compiler
# (g++-s390x-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
# The project itself is C++ only; GoogleTest's own project needs C too.
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
