# The system-wide Debian package: `cmake --build build --target package`
# writes build/corvex_<version>_<arch>.deb. The programs go to /opt/corvex;
# what other folders install with relative destinations goes under /usr
# (corvex-cli to /usr/bin); the menu entry, the MIME type of .kdx files and
# the icon go to /usr/share, where dpkg's triggers refresh the desktop and
# MIME databases. Settings of such an install live in
# $XDG_CONFIG_HOME/Corvex/, and its Uninstall leaves removal to the package
# manager.
set(CORVEX_PACKAGE_VERSION "${PROJECT_VERSION}" CACHE STRING "Version of the Debian package")
set(CORVEX_PACKAGE_MAINTAINER "Brimvale <packages@brimvale.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(corvex_prefix /opt/corvex)
set(corvex_pkg ${CMAKE_CURRENT_LIST_DIR})
set(corvex_gen ${PROJECT_BINARY_DIR}/packaging)

foreach(program Corvex Uninstall)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${corvex_prefix})
  endif()
endforeach()

set(EXEC ${corvex_prefix}/Corvex)
file(READ ${corvex_pkg}/Corvex.desktop.in entry)
string(REPLACE "@EXEC@" "${EXEC}" entry "${entry}")
file(WRITE ${corvex_gen}/corvex.desktop "${entry}")
install(FILES ${corvex_gen}/corvex.desktop DESTINATION /usr/share/applications)
install(FILES ${corvex_pkg}/corvex-kdx.xml DESTINATION /usr/share/mime/packages)
install(FILES ${corvex_pkg}/corvex.svg DESTINATION /usr/share/icons/hicolor/scalable/apps)
# Tells Uninstall that the package manager owns this installation.
install(FILES ${corvex_pkg}/corvex.package DESTINATION ${corvex_prefix})
install(FILES ${corvex_pkg}/debian/copyright DESTINATION /usr/share/doc/corvex)
# Debian wants the changelog compressed with maximum compression and no time stamp.
add_custom_command(
  OUTPUT ${corvex_gen}/changelog.gz
  COMMAND gzip -n -9 -c ${corvex_pkg}/debian/changelog > ${corvex_gen}/changelog.gz
  DEPENDS ${corvex_pkg}/debian/changelog VERBATIM)
add_custom_target(corvex_package_changelog ALL DEPENDS ${corvex_gen}/changelog.gz)
install(FILES ${corvex_gen}/changelog.gz DESTINATION /usr/share/doc/corvex)
install(FILES ${corvex_pkg}/debian/lintian-overrides DESTINATION /usr/share/lintian/overrides
        RENAME corvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvex)
set(CPACK_PACKAGE_VERSION ${CORVEX_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${CORVEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop vault for passwords and files")
set(CPACK_PACKAGE_DESCRIPTION "Corvex keeps a password library and a file library in one\nencrypted .kdx vault file, opened with its password or an unlock file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
# Qt's own dialog texts (file dialogs, standard buttons) in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brimvale.invalid/corvex")
include(CPack)
