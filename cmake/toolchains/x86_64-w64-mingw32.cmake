# Windows x86-64, with Debian's MinGW-w64 in its POSIX-threads flavour
# (g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
# The project itself is C++ only; GoogleTest's own project needs C too.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
