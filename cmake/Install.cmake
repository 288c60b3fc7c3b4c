# Where the desktop finds the program: the binary, its menu entry, its icon in the hicolor theme
# and its AppStream metadata; and a Debian package of the same files.
include(GNUInstallDirs)

set(MORVICK_APP_ID example.taskerel.MorvickViewer)

# The binary links only system libraries: it needs no search path of its own once installed.
set_target_properties(morvick-viewer PROPERTIES INSTALL_RPATH "")
install(TARGETS morvick-viewer
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  BUNDLE DESTINATION .)
install(FILES data/${MORVICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${MORVICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES src/ui/main/images/icon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${MORVICK_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES data/icons/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${MORVICK_APP_ID}.png)
endforeach()

set(CPACK_PACKAGE_NAME morvick-viewer)
set(CPACK_PACKAGE_VENDOR "Taskerel")
set(CPACK_PACKAGE_CONTACT "Taskerel <morvick@taskerel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tells when one of your linked files changes its length")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.taskerel.example/morvick/")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Morvick Viewer")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Morvick Viewer keeps a list of links, each a local file with a short\n"
  "description, and watches those files for a change of length, at fixed\n"
  "times of the day and on demand. Each change is logged and announced by\n"
  "beeps, by the main window coming back and by a blinking New Updates.")
set(CPACK_STRIP_FILES ON)
# The package depends on what the binary links, as dpkg-shlibdeps finds it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound theme's bell and the platform plugin the program needs to show a window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
