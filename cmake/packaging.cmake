# Installs the program and its manual page, and describes the Debian package
# that `cpack -G DEB` builds from the same install.
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/doc/wirepeek.1.in ${PROJECT_BINARY_DIR}/wirepeek.1 @ONLY)
install(TARGETS wirepeek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/wirepeek.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME wirepeek)
set(CPACK_PACKAGE_VENDOR "wirepeek developers")
set(CPACK_PACKAGE_CONTACT "wirepeek maintainers <maintainers@users.noreply.c-seed-0a4199dd.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY wirepeek)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the libraries the binary links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Decodes one Base64 packet given on the command line: a run of MessagePack\n\
messages (topic id, timestamp, data type code, value). Every message is\n\
printed as coloured text, and a malformed packet gets one red error line\n\
with the byte offset.")
include(CPack)
