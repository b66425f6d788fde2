# Run by CPack on the package's staging folder before it builds the Debian package: Debian
# ships man pages compressed with gzip -9n (no name, no time stamp, so the package builds the
# same every time). cmake --install leaves the page as it is.
find_program(gzip gzip REQUIRED)
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "No man page to compress under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND ${gzip} -9nf "${page}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${page} failed: ${err}")
  endif()
endforeach()
