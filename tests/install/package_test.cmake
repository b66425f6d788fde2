# Builds the Debian package from the already built tree with cpack and checks it.
set(out_dir "${WORK_DIR}/package_test")
file(REMOVE_RECURSE "${out_dir}")
execute_process(COMMAND ${CPACK} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${out_dir}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB DEB "${out_dir}/*.deb")
list(LENGTH DEB count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages:\n${out}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/check_deb.cmake")
