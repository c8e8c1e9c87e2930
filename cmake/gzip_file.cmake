# cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
# gzip -9n: the best compression, and neither the file's name nor its time
# in the gzip header, so the result depends on the contents alone.
execute_process(COMMAND gzip -9nc ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${INPUT} failed")
endif()
