# The application manifest, linked into halvetor.exe as a resource: UTF-8 as
# the process code page, so that what the C runtime takes from the system in
# the code page (the environment's substitute settings) comes as UTF-8 like
# the arguments; paths longer than 260 characters; and the Windows versions
# it was made for. The project enables no resource compiler: MinGW's windres
# turns the manifest into an object file beside the compiler.
get_filename_component(halvetor_compiler_name ${CMAKE_CXX_COMPILER} NAME)
get_filename_component(halvetor_compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
string(REGEX REPLACE "g\\+\\+(-posix|-win32)?(\\.exe)?$" "windres" halvetor_windres_name
       ${halvetor_compiler_name})
find_program(HALVETOR_WINDRES NAMES ${halvetor_windres_name} windres HINTS ${halvetor_compiler_dir})
if(HALVETOR_WINDRES)
  set(halvetor_manifest ${CMAKE_SOURCE_DIR}/cmake/windows/halvetor.manifest)
  set(halvetor_resource_script ${CMAKE_BINARY_DIR}/halvetor_manifest.rc)
  set(halvetor_resource_object ${CMAKE_BINARY_DIR}/halvetor_manifest.o)
  # Resource 1 of type 24 (RT_MANIFEST) is the process's manifest.
  file(WRITE ${halvetor_resource_script} "1 24 \"halvetor.manifest\"\n")
  add_custom_command(OUTPUT ${halvetor_resource_object}
    COMMAND ${HALVETOR_WINDRES} -I ${CMAKE_SOURCE_DIR}/cmake/windows
            -i ${halvetor_resource_script} -o ${halvetor_resource_object}
    DEPENDS ${halvetor_manifest} ${halvetor_resource_script})
  target_sources(halvetor PRIVATE ${halvetor_resource_object})
else()
  message(WARNING "No windres beside ${CMAKE_CXX_COMPILER}: halvetor.exe gets no manifest")
endif()
