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

# What Debian asks of every package: its copyright, its changelog and a manual page, the last
# two compressed with no time stamp in them, so that a build gives the same bytes each time.
find_program(MORVICK_GZIP gzip REQUIRED)
find_program(MORVICK_HELP2MAN help2man)
set(MORVICK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/morvick-viewer)
install(FILES packaging/debian/copyright DESTINATION ${MORVICK_DOC_DIR})
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME morvick-viewer)
add_custom_command(OUTPUT changelog.Debian.gz
  COMMAND ${MORVICK_GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog > changelog.Debian.gz
  DEPENDS packaging/debian/changelog
  VERBATIM)
set(MORVICK_PACKAGE_DOCS changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${MORVICK_DOC_DIR})
# The manual page is the program's own --help and --version, which need no screen.
if(MORVICK_HELP2MAN)
  add_custom_command(OUTPUT morvick-viewer.1.gz
    COMMAND ${MORVICK_HELP2MAN} --no-info --section=1
            "--name=watch linked files for a change of length"
            --include=${CMAKE_CURRENT_SOURCE_DIR}/packaging/morvick-viewer.h2m
            --output=morvick-viewer.1 $<TARGET_FILE:morvick-viewer>
    COMMAND ${MORVICK_GZIP} -9nf morvick-viewer.1
    DEPENDS morvick-viewer packaging/morvick-viewer.h2m
    VERBATIM)
  list(APPEND MORVICK_PACKAGE_DOCS morvick-viewer.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/morvick-viewer.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page is made")
endif()
add_custom_target(morvick_package_docs ALL DEPENDS ${MORVICK_PACKAGE_DOCS})

set(CPACK_PACKAGE_NAME morvick-viewer)
set(CPACK_PACKAGE_VENDOR "Taskerel")
set(CPACK_PACKAGE_CONTACT "Taskerel <morvick@taskerel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tells when one of your linked files changes its length")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.taskerel.example/morvick/")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Morvick Viewer")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Morvick Viewer keeps a list of links, each a local file with a short\n"
  "description, and watches those files for a change of length, at fixed\n"
  "times of the day and on demand. Each change is logged and announced by\n"
  "a desktop notification, a marked tray icon, beeps, the main window\n"
  "coming back and a blinking New Updates.")
set(CPACK_STRIP_FILES ON)
# The package depends on what the binary links, as dpkg-shlibdeps finds it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound library and its theme's bell (opened at the first beep, so the binary does not link
# it), the platform plugin the program needs to show a window, and Qt's SVG image plugin, which
# draws the pictures on a dense screen.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra0, sound-theme-freedesktop, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
include(CPack)
