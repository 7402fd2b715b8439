# Install layout (cmake --install) and the Debian package (cpack -G DEB).
#
#   bin/quellix, bin/quellix-cli, bin/quellix-samplesite
#   share/quellix/template/1..3, share/quellix/help/   (AppPaths finds them from bin/)
#   share/applications/quellix.desktop, share/icons/hicolor/scalable/apps/quellix.svg
#   share/man/man1/quellix.1.gz, quellix-cli.1.gz, quellix-samplesite.1.gz
#   share/metainfo/quellix.metainfo.xml
#   share/quellix/notice/                              (the notice strip's own page)
#   share/doc/quellix/copyright                        (machine-readable, GPL-3.0-or-later)
include(GNUInstallDirs)

foreach(program quellix quellix-cli quellix-samplesite)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY data/template data/help data/notice DESTINATION ${CMAKE_INSTALL_DATADIR}/quellix
        PATTERN ".keep" EXCLUDE)
# Debian keeps the licence of a package in its documentation folder; the
# whole GPL text is /usr/share/common-licenses/GPL-3 there.
install(FILES cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quellix)
# The package's contact is the issue tracker, which has no mail address.
install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quellix)
# Examples of a daily collection with a systemd user timer (see the manual).
install(DIRECTORY data/systemd DESTINATION ${CMAKE_INSTALL_DATADIR}/quellix)
# The menu entry and its icon belong to the desktop program.
if(TARGET quellix)
  install(FILES data/quellix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/icons/quellix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # What software centres show about the program (AppStream).
  install(FILES data/quellix.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages are installed compressed, as Debian ships them; each with its program.
find_program(QUELLIX_GZIP gzip)
set(quellix_man_outputs)
foreach(program quellix quellix-cli quellix-samplesite)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/data/man/${program}.1")
  if(QUELLIX_GZIP)
    set(page "${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1")
    add_custom_command(OUTPUT "${page}.gz"
      COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${page}"
      COMMAND "${QUELLIX_GZIP}" -9nf "${page}"
      DEPENDS "${source}"
      COMMENT "Compressing the manual page of ${program}"
      VERBATIM)
    list(APPEND quellix_man_outputs "${page}.gz")
    install(FILES "${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES "${source}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(quellix_man_outputs)
  add_custom_target(quellix_man ALL DEPENDS ${quellix_man_outputs})
endif()

set(CPACK_PACKAGE_NAME quellix)
set(CPACK_PACKAGE_VENDOR "Quellix")
# Questions and faults go to the bug tracker of the repository that publishes
# the source; the project keeps no mail address of its own.
set(CPACK_PACKAGE_CONTACT "The Quellix developers (the project's bug tracker)")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Taobao affiliate item collector with file and web-page exports")
# One text (no CMake list); CPack indents each line for the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quellix collects Taobao affiliate items in bulk under your conditions, puts\n"
    "your PID into every promotion link and exports the rows as XML, CSV, JSON,\n"
    "custom text, HTML snippets and one-page web sites. It also writes Taobao\n"
    "Assistant import files. quellix-cli runs the same jobs without windows, and\n"
    "quellix-samplesite serves sample pages for trying everything offline.")
# The package is quellix_2.1.0_amd64.deb.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The debugging information stays in the build folder.
set(CPACK_STRIP_FILES ON)
# Depends: the shared libraries the programs link (dpkg-shlibdeps), plus the
# Chinese font the windows are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET quellix)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
  # "帮助" and the list's "打开" hand addresses to the desktop's browser.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()
# Debian wants a changelog beside the copyright file; a package without a
# Debian revision is native, so the file is changelog.gz.
if(QUELLIX_GZIP)
  string(TIMESTAMP QUELLIX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(cmake/debian/changelog.in "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog" @ONLY)
  add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz"
    COMMAND "${QUELLIX_GZIP}" -9nkf "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog"
    DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog"
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(quellix_changelog ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz")
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quellix)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
