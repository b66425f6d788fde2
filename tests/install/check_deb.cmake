# Checks a built Debian package (DEB): it holds the program, its desktop entry, icons, AppStream
# file, starter files, man page (gzip -9n) and sync module, and its control fields name the
# computed library dependencies (the sync module's too), Qt's platform plugins, a section and a maintainer. Used by the package test and scripts/package.
set(APP_ID org.kelvadore.Kelvadore)
find_program(dpkg_deb dpkg-deb REQUIRED)
execute_process(COMMAND ${dpkg_deb} --contents "${DEB}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE contents ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --contents ${DEB} failed:\n${err}")
endif()
# The sync module, found in lib/kelvadore under whichever lib folder the build chose.
if(NOT contents MATCHES " ./usr/lib/[^\n]*kelvadore/kelvadore_sync.so\n")
  message(FATAL_ERROR "${DEB} lacks the sync module; it holds:\n${contents}")
endif()
foreach(path
    ./usr/bin/kelvadore
    ./usr/share/applications/${APP_ID}.desktop
    ./usr/share/metainfo/${APP_ID}.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
    ./usr/share/icons/hicolor/48x48/apps/${APP_ID}.png
    ./usr/share/icons/hicolor/256x256/apps/${APP_ID}.png
    ./usr/share/kelvadore/Test.txt
    ./usr/share/kelvadore/Db0.txt
    ./usr/share/kelvadore/Help.hlp
    ./usr/share/man/man1/kelvadore.1.gz)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${DEB} lacks ${path}; it holds:\n${contents}")
  endif()
endforeach()

if(contents MATCHES " ./usr/share/man/man1/kelvadore.1\n")
  message(FATAL_ERROR "${DEB} holds the man page uncompressed too")
endif()

# The man page as Debian wants it: gzip -9n, no file name and no time stamp in its header,
# and it unpacks.
set(unpacked "${DEB}.contents")
file(REMOVE_RECURSE "${unpacked}")
execute_process(COMMAND ${dpkg_deb} -x "${DEB}" "${unpacked}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${DEB} failed:\n${err}")
endif()
set(page "${unpacked}/usr/share/man/man1/kelvadore.1.gz")
file(READ "${page}" header LIMIT 10 HEX)
# magic 1f8b, deflate 08, no flags (no name), mtime 0, extra flags 02 (best compression)
if(NOT header MATCHES "^1f8b08000000000002")
  message(FATAL_ERROR "${page} is not gzip -9n: header ${header}")
endif()
find_program(gzip gzip REQUIRED)
execute_process(COMMAND ${gzip} -t "${page}" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE_RECURSE "${unpacked}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${page} does not unpack: ${err}")
endif()

execute_process(COMMAND ${dpkg_deb} --field "${DEB}" Package Section Maintainer Depends
  RESULT_VARIABLE rc OUTPUT_VARIABLE fields ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --field ${DEB} failed:\n${err}")
endif()
foreach(pattern
    "Package: kelvadore\n"
    "Section: [a-z]+\n"
    "Maintainer: [^\n]+ <[^\n]+>\n"
    "Depends: [^\n]*libqt6widgets6"
    "Depends: [^\n]*libqt6core6"
    "Depends: [^\n]*qt6-qpa-plugins"
    "Depends: [^\n]*libqt6network6"
    "Depends: [^\n]*libqt6keychain1"
    "Depends: [^\n]*libical3")
  if(NOT fields MATCHES "${pattern}")
    message(FATAL_ERROR "${DEB}: no field matches '${pattern}' in:\n${fields}")
  endif()
endforeach()
message(STATUS "${DEB}:\n${fields}")
