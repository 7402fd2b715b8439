# Install layout (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

foreach(program quellix quellix-cli quellix-samplesite)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY data/template data/help DESTINATION ${CMAKE_INSTALL_DATADIR}/quellix
        PATTERN ".keep" EXCLUDE)
install(FILES data/quellix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/quellix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/man/quellix-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME quellix)
set(CPACK_PACKAGE_VENDOR "Quellix")
set(CPACK_PACKAGE_CONTACT "Quellix maintainers <maintainers@quellix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Taobao affiliate item collector with file and web-page exports")
set(CPACK_PACKAGE_DESCRIPTION
    "Quellix collects Taobao affiliate items in bulk under your conditions, puts your PID into every\n"
    "promotion link and exports the rows as XML, CSV, JSON, custom text, HTML snippets and one-page\n"
    "web sites. It also writes Taobao Assistant import files. quellix-cli runs the same jobs headless.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
