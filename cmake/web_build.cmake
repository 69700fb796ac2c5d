# The web page (toolchain cmake/toolchains/wasm32.cmake): the library's
# sources built twice as a WebAssembly module, the block loop in plain C++
# (halvetor.wasm) and in wasm SIMD (halvetor-simd.wasm; wasm has no test of
# the processor at run time, so the page takes it where the browser
# validates it), and the page's folder beside them in web/, with the
# tables and word files of data/ in web/data/; then the same page as one
# file, halvetor.html, that works when opened from disk.
#
# The modules import nothing: they are reactors (no main; _initialize runs
# the constructors) that export the C interface, malloc and free, and their
# memory. The page's worker calls them; it needs no WASI shim.

# The library's sources, as the engine lists them for the other hosts (the
# builds of the block loop are added to each module below); the engine
# itself (position-independent objects for the shared library) is not built
# here.
# The vocabulary is not compiled in: the page hands it over (see
# src/conversion/words/vocabulary_browser.cpp), one copy for both modules.
get_target_property(halvetor_web_engine_sources halvetor_engine SOURCES)
list(REMOVE_ITEM halvetor_web_engine_sources ${CMAKE_BINARY_DIR}/vocabulary_bytes.cpp)
list(APPEND halvetor_web_engine_sources src/conversion/words/vocabulary_browser.cpp)
set_target_properties(halvetor_engine PROPERTIES EXCLUDE_FROM_ALL ON)
set(halvetor_web_dir ${CMAKE_BINARY_DIR}/web)

# The names the C interface exports (src/library/exports.map), and the
# allocator the worker puts its bytes in with.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/library/exports.map halvetor_exports REGEX "^ +halvetor_[a-z_]+;")
set(halvetor_web_link_options -mexec-model=reactor -Wl,--strip-all -Wl,--export=malloc
    -Wl,--export=free -Wl,--export=halvetor_web_vocabulary)
foreach(line ${halvetor_exports})
  string(STRIP "${line}" name)
  string(REPLACE ";" "" name "${name}")
  list(APPEND halvetor_web_link_options -Wl,--export=${name})
endforeach()

function(halvetor_web_module target output)
  add_executable(${target} ${halvetor_web_engine_sources} ${ARGN})
  target_include_directories(${target} PRIVATE src include)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  target_link_options(${target} PRIVATE ${halvetor_web_link_options})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} SUFFIX .wasm
                        RUNTIME_OUTPUT_DIRECTORY ${halvetor_web_dir})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/src/library/exports.map)
  halvetor_block_loop_build(${target} portable)
endfunction()

halvetor_web_module(halvetor_web_plain halvetor)
# The SIMD module: the block loop's wasm SIMD build beside the portable
# one, and the rest compiled for SIMD as well.
halvetor_web_module(halvetor_web_simd halvetor-simd)
target_compile_options(halvetor_web_simd PRIVATE -msimd128)
halvetor_block_loop_build(halvetor_web_simd wasm_simd128 -msimd128)

# The page's own files, and the program's tables, copied into web/.
set(halvetor_web_page_files index.html style.css page.js worker.js preview.js big5_eten_map.js)
set(halvetor_web_outputs)
foreach(name ${halvetor_web_page_files})
  list(APPEND halvetor_web_copies ${CMAKE_SOURCE_DIR}/web/${name} ${halvetor_web_dir}/${name})
endforeach()
file(GLOB halvetor_web_tables CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.cod
     ${CMAKE_SOURCE_DIR}/data/*.wrd ${CMAKE_SOURCE_DIR}/data/*.voc)
foreach(table ${halvetor_web_tables})
  get_filename_component(name ${table} NAME)
  list(APPEND halvetor_web_copies ${table} ${halvetor_web_dir}/data/${name})
endforeach()
while(halvetor_web_copies)
  list(POP_FRONT halvetor_web_copies source copy)
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${copy}
    DEPENDS ${source} VERBATIM)
  list(APPEND halvetor_web_outputs ${copy})
endwhile()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/halvetor.html
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_single_page.py ${halvetor_web_dir}
          ${CMAKE_BINARY_DIR}/halvetor.html
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_single_page.py ${halvetor_web_outputs}
          halvetor_web_plain halvetor_web_simd
          $<TARGET_FILE:halvetor_web_plain> $<TARGET_FILE:halvetor_web_simd>
  VERBATIM)
add_custom_target(halvetor_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/halvetor.html)
