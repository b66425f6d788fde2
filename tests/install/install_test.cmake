# cmake --install into a temporary folder (DESTDIR): exactly the expected files, icons of the
# size their folder names, starter files as shipped, and a desktop entry and AppStream file
# that the freedesktop validators accept.
set(dest "${WORK_DIR}/install_test")
file(REMOVE_RECURSE "${dest}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${dest} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(sizes 16 22 24 32 48 64 128 256)
set(expected
  usr/bin/kelvadore
  usr/${LIB_DIR}/kelvadore/${SYNC_MODULE}
  usr/share/applications/${APP_ID}.desktop
  usr/share/metainfo/${APP_ID}.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
  usr/share/kelvadore/Db0.txt
  usr/share/kelvadore/Help.hlp
  usr/share/kelvadore/Test.txt
  usr/share/man/man1/kelvadore.1)
foreach(size IN LISTS sizes)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${dest}" "${dest}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_text "${installed}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "installed files:\n  ${installed_text}\nexpected:\n  ${expected_text}")
endif()

# A PNG's width and height stand big-endian at bytes 16 to 23.
foreach(size IN LISTS sizes)
  set(png "${dest}/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  file(READ "${png}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width_hex)
  string(SUBSTRING "${header}" 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is ${width}x${height}, not ${size}x${size}")
  endif()
endforeach()

foreach(name Test.txt Db0.txt Help.hlp)
  file(READ "${dest}/usr/share/kelvadore/${name}" got HEX)
  file(READ "${SRC_DIR}/${name}" want HEX)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "share/kelvadore/${name} differs from resources/${name}")
  endif()
endforeach()

find_program(desktop_validate desktop-file-validate REQUIRED)
find_program(appstreamcli appstreamcli REQUIRED)
execute_process(COMMAND ${desktop_validate} "${dest}/usr/share/applications/${APP_ID}.desktop"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate:\n${out}")
endif()
execute_process(COMMAND ${appstreamcli} validate --no-net "${dest}/usr/share/metainfo/${APP_ID}.metainfo.xml"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate:\n${out}")
endif()
# The whole tree: the AppStream file's launchable names the installed desktop entry, whose
# icon is found.
execute_process(COMMAND ${appstreamcli} validate-tree --no-net "${dest}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree:\n${out}")
endif()
message(STATUS "installed and validated:\n${out}")
