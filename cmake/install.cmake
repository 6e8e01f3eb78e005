# Install rules and packaging: the two tools in bin/, their manual pages in
# share/man/man1/, the format notes in share/doc/vorek/, and CPack archives
# (.tar.gz and .deb) holding the same tree.
include(GNUInstallDirs)

install(TARGETS vorek vorex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/vorek.1 ${PROJECT_SOURCE_DIR}/man/vorex.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/format.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vorek)
set(CPACK_PACKAGE_VENDOR "vorek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file compressor and decompressor with an adaptive Huffman code")
set(CPACK_PACKAGE_DESCRIPTION
    "vorek compresses one file into a stream of adaptive Huffman code words and vorex restores it. The stream format has no header; the tools read and write files made by the same format on other systems byte for byte.")
set(CPACK_PACKAGE_CONTACT "vorek maintainers <maintainers@vorek.invalid>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES TRUE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the linked binaries when dpkg-shlibdeps is
# there to read them; otherwise the C and C++ runtimes are named by hand.
find_program(VOREK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VOREK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

# The installed tree and both packages, checked from a scratch prefix.
if(VOREK_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install.layout
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DCONFIG=$<CONFIG>
                   -DSCRATCH=${PROJECT_BINARY_DIR}/install-check -DCPACK=${CMAKE_CPACK_COMMAND}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
endif()
