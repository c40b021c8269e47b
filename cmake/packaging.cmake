# Installation layout and the Debian package.
#   bin/                      rostview keepdirs menutool crsmap (installed by kvx_program)
#   share/kvxtools/           the help files of rostview
#   share/man/man1, man7      the manual pages

install(FILES
  man/rostview.1 man/keepdirs.1 man/menutool.1 man/crsmap.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/nw-workstation.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(DIRECTORY rostview/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}
  FILES_MATCHING PATTERN "*.HLP")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "School network IT")
set(CPACK_PACKAGE_CONTACT "School network IT <it@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Teacher class browser, backup directory keeper, menu lister and course drive mapper")
set(CPACK_PACKAGE_DESCRIPTION
  "rostview lets a teacher browse classes, students and programs on the file server and
print or save the lists; keepdirs keeps empty directories across a tape backup;
menutool lists class and teacher menu files; crsmap maps the course drives.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, man-db")
set(CPACK_STRIP_FILES ON)
include(CPack)
