# The single-file web page (tools/make_single_page.py, built by
# cmake/web_build.cmake), installed with the program: under
# share/halvetor/ (the Debian package's /usr/share/halvetor/), beside the
# program in the Windows zip. It is made at install time by a build of its
# own for wasm32 in web-page/ of this build tree, so that a build that is
# never installed does not pay for it; where the wasm toolchain is missing,
# the install goes without the page and the configuration says so.
#
# HALVETOR_WEB_PAGE_DESTINATION: where the page goes, set by the includer.
# The page is the program's (the install's component program, the Debian
# package halvetor).

set(halvetor_wasm_toolchain ${CMAKE_CURRENT_LIST_DIR}/toolchains/wasm32.cmake)
find_program(HALVETOR_WASM_CLANG clang++)
find_program(HALVETOR_WASM_LD wasm-ld)
file(GLOB halvetor_wasm_builtins /usr/lib/llvm-*/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a)
file(GLOB halvetor_wasm_libcxx /usr/lib/llvm-*/lib/wasm32-wasi/libc++.a)
if(HALVETOR_WASM_CLANG AND HALVETOR_WASM_LD AND halvetor_wasm_builtins AND halvetor_wasm_libcxx
   AND EXISTS /usr/include/wasm32-wasi/stdlib.h)
  set(HALVETOR_INSTALL_WEB_PAGE ON CACHE INTERNAL "The install carries the single-file web page")
else()
  set(HALVETOR_INSTALL_WEB_PAGE OFF CACHE INTERNAL "The install carries the single-file web page")
  message(STATUS "No wasm32 toolchain: the install goes without the web page (apt-get install "
                 "clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32)")
  return()
endif()

# lintian takes an .html file for documentation; this one is the program's
# page, whose place the package gives it (cmake/debian_package.cmake adds
# these lines to the overrides of the program's package).
string(CONCAT HALVETOR_MORE_LINTIAN_OVERRIDES_program
  "# The single-file web page is the converter itself, for a browser, not documentation.\n"
  "halvetor: package-contains-documentation-outside-usr-share-doc [usr/share/halvetor/halvetor.html]\n"
  "# It carries the words' vocabulary (4.2 MB), which the program has compiled in.\n"
  "halvetor: arch-dep-package-has-big-usr-share *\n")

set(halvetor_web_page_tree ${CMAKE_BINARY_DIR}/web-page)
install(CODE "
  if(NOT EXISTS \"${halvetor_web_page_tree}/CMakeCache.txt\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -S \"${CMAKE_SOURCE_DIR}\" -B \"${halvetor_web_page_tree}\"
                            --toolchain \"${halvetor_wasm_toolchain}\" -DCMAKE_BUILD_TYPE=Release
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"The web page's configuration in ${halvetor_web_page_tree} failed\")
    endif()
  endif()
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${halvetor_web_page_tree}\"
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"The web page's build in ${halvetor_web_page_tree} failed\")
  endif()
" COMPONENT program)
install(FILES ${halvetor_web_page_tree}/halvetor.html DESTINATION ${HALVETOR_WEB_PAGE_DESTINATION}
        COMPONENT program)
