# Copies the starter data files into DST_DIR, each only when it is not there yet.
foreach(name Test.txt Db0.txt Help.hlp)
  if(NOT EXISTS "${DST_DIR}/${name}")
    file(COPY "${SRC_DIR}/${name}" DESTINATION "${DST_DIR}")
    message(STATUS "Placed ${name} in ${DST_DIR}")
  endif()
endforeach()
