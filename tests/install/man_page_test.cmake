# The man page (PAGE) as man formats it with every warning on: any warning fails.
find_program(man man REQUIRED)
execute_process(COMMAND ${man} --warnings -l "${PAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "" OR out STREQUAL "")
  message(FATAL_ERROR "man --warnings -l ${PAGE} (exit ${rc}):\n${warnings}")
endif()
