# Installing like a desktop program: the program in bin/, the sync module it loads on the first
# sync in lib/kelvadore/, its menu entry, icon and AppStream
# file and its man page under share/, and the help file and starter books in share/kelvadore/, from which the
# program fills the user's data folder (core/data_dir.cpp).
set(KELVADORE_APP_ID org.kelvadore.Kelvadore)
set(kel_res "${PROJECT_SOURCE_DIR}/resources")

install(TARGETS kelvadore
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  BUNDLE DESTINATION .)
install(TARGETS kelvadore_sync LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/kelvadore")
install(FILES "${kel_res}/desktop/${KELVADORE_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${kel_res}/desktop/${KELVADORE_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${kel_res}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${kel_res}/Test.txt" "${kel_res}/Db0.txt" "${kel_res}/Help.hlp"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/kelvadore")
install(FILES "${kel_res}/kelvadore.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The Debian package (scripts/package). Library dependencies are computed by dpkg-shlibdeps;
# Qt's platform plugins are only recommended by Qt's own packages, but the windows cannot open
# without them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvadore)
set(CPACK_PACKAGE_VENDOR "Kelvadore team")
set(CPACK_PACKAGE_CONTACT "Kelvadore team <kelvadore@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book and notes with a calendar and a knights' race game")
# The long description keeps its line breaks: Debian wants lines of under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
Kelvadore is a small desktop organizer: address entries and notes kept in one
plain-text record book, a month calendar, a clock, and a search by the first
letter of a name or title. A game window holds a race of twelve knights against
the computer's twelve on a ten-by-ten board.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/deb_man_page.cmake")
include(CPack)
