# Installation layout and the Debian package.
#   bin/                      rostview keepdirs menutool crsmap (installed by kvx_program)
#   share/kvxtools/           the help files of rostview
#   share/man/man1, man7      the manual pages, compressed
#   share/doc/kvxtools/       copyright, changelog.gz

set(KVX_PACKAGE_MAINTAINER "School network IT <it@school.example.org>" CACHE STRING
  "Maintainer of the Debian package: name <address>")

# gzip -9n: compressed files that are the same on every build (no name, no time).
find_program(KVX_GZIP gzip REQUIRED)
set(kvx_compressed)
function(kvx_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${KVX_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(kvx_compressed ${kvx_compressed} ${output} PARENT_SCOPE)
endfunction()

set(kvx_man ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${kvx_man})
foreach(page rostview.1 keepdirs.1 menutool.1 crsmap.1 nw-workstation.7)
  kvx_compress(${CMAKE_SOURCE_DIR}/man/${page} ${kvx_man}/${page}.gz)
endforeach()
configure_file(cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
kvx_compress(${CMAKE_BINARY_DIR}/package/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${kvx_compressed})

install(FILES ${kvx_man}/rostview.1.gz ${kvx_man}/keepdirs.1.gz ${kvx_man}/menutool.1.gz
  ${kvx_man}/crsmap.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${kvx_man}/nw-workstation.7.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES cmake/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY rostview/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}
  FILES_MATCHING PATTERN "*.HLP")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "School network IT")
set(CPACK_PACKAGE_CONTACT ${KVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KVX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "school network class browser, backup and drive tools")
set(CPACK_PACKAGE_DESCRIPTION
  "The teacher and backup tools of a school network's workstations, in any
terminal: rostview lets a teacher browse classes, students and programs on
the file server and print or save the lists; keepdirs keeps empty
directories across a tape backup; menutool lists class and teacher menu
files; crsmap maps the course drives.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, man-db")
set(CPACK_STRIP_FILES ON)
include(CPack)
