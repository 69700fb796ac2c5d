# cmake -DSOURCE=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
# gzip -9n: best compression, without the name and time of the source.
execute_process(COMMAND gzip -9n -c ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${SOURCE}: ${status}")
endif()
