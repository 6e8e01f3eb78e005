# Install rules and packaging: the two tools in bin/, their manual pages in
# share/man/man1/, the format notes, the licence and the changelog in
# share/doc/vorek/ (component tools), the copyright file and the changelog
# again in the library packages' own share/doc/ folders, and CPack archives:
# one .tar.gz of the whole tree, and a .deb for each component (vorek,
# libvorek1, libvorek-dev).
include(GNUInstallDirs)

# Directories made by the install and by cpack get the usual 755, whatever
# the umask of the user who builds.
set(VOREK_DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VOREK_DIR_PERMISSIONS})

install(TARGETS vorek vorex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# ---- Package documents -----------------------------------------------------
# The manual pages and the changelog are installed compressed with
# gzip -9n: the best compression, and no file name or time stamp in the
# header, so that every build makes the same bytes.  Without gzip they are
# installed as they are.
set(VOREK_DOC_OUT ${PROJECT_BINARY_DIR}/package-docs)
find_program(VOREK_GZIP gzip)
if(VOREK_GZIP)
  set(VOREK_PAGE_SUFFIX .gz)
else()
  set(VOREK_PAGE_SUFFIX "")
  message(STATUS "gzip not found: manual pages and changelog are installed uncompressed")
endif()
set(VOREK_PACKAGE_DOCS "")
foreach(source man/vorek.1 man/vorex.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(out ${VOREK_DOC_OUT}/${name}${VOREK_PAGE_SUFFIX})
  if(VOREK_GZIP)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${VOREK_DOC_OUT}/${name}
      COMMAND ${VOREK_GZIP} -9nf ${VOREK_DOC_OUT}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}" VERBATIM)
  else()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${out}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  endif()
  list(APPEND VOREK_PACKAGE_DOCS ${out})
endforeach()
add_custom_target(vorek_package_docs ALL DEPENDS ${VOREK_PACKAGE_DOCS})

# The copyright file in the Debian machine-readable format, made from
# LICENSE: its copyright line, and the permission text with each line
# indented by one space and blank lines written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE vorek_license)
if(NOT vorek_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the permission text")
endif()
set(vorek_copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" vorek_license_text)
string(REGEX REPLACE "\n\n" "\n.\n" vorek_license_text "${vorek_license_text}")
string(REGEX REPLACE "\n" "\n " vorek_license_text "${vorek_license_text}")
file(CONFIGURE OUTPUT ${VOREK_DOC_OUT}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vorek

Files: *
Copyright: ${vorek_copyright_holder}
License: Expat
 ${vorek_license_text}
")

install(FILES ${VOREK_DOC_OUT}/vorek.1${VOREK_PAGE_SUFFIX} ${VOREK_DOC_OUT}/vorex.1${VOREK_PAGE_SUFFIX}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/format.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${VOREK_DOC_OUT}/copyright
              ${VOREK_DOC_OUT}/changelog${VOREK_PAGE_SUFFIX}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools)
# A static PIE has a dynamic section and no shared library to need, which
# lintian takes for a shared library without its prerequisites.
if(VOREK_STATIC_PROGRAMS)
  file(CONFIGURE OUTPUT ${VOREK_DOC_OUT}/lintian-overrides CONTENT
"# Static PIE executables (VOREK_STATIC_PROGRAMS): they need no shared library.
vorek: shared-library-lacks-prerequisites [usr/bin/vorek]
vorek: shared-library-lacks-prerequisites [usr/bin/vorex]
")
  install(FILES ${VOREK_DOC_OUT}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME vorek COMPONENT tools)
endif()
# Every Debian package carries its own copyright file and changelog.
set(VOREK_COMPONENTS tools dev)
if(TARGET vorek_shared)
  set(VOREK_COMPONENTS tools lib dev)
  install(FILES ${VOREK_DOC_OUT}/copyright ${VOREK_DOC_OUT}/changelog${VOREK_PAGE_SUFFIX}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VOREK_LIB_PACKAGE} COMPONENT lib)
endif()
install(FILES ${VOREK_DOC_OUT}/copyright ${VOREK_DOC_OUT}/changelog${VOREK_PAGE_SUFFIX}
        DESTINATION ${VOREK_DEV_DOCDIR} COMPONENT dev)

# ---- CPack -----------------------------------------------------------------
set(CPACK_PACKAGE_NAME vorek)
set(CPACK_PACKAGE_VENDOR "vorek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file compressor and decompressor with an adaptive Huffman code")
# Lines of at most 80 characters, as the .deb's extended description wants.
set(CPACK_PACKAGE_DESCRIPTION
    "vorek compresses one file into a stream of adaptive Huffman code words and
vorex restores it.  The stream format has no header; the tools read and
write files made by the same format on other systems byte for byte.")
set(CPACK_PACKAGE_CONTACT "vorek maintainers <maintainers@vorek.invalid>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VOREK_DIR_PERMISSIONS})
set(CPACK_STRIP_FILES TRUE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# One .deb per component, one .tar.gz with all of them.
set(CPACK_COMPONENTS_ALL ${VOREK_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# Each package's summary is the first line of its description
# (cmake/cpack_project.cmake keeps CPackDeb from adding the project's).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vorek)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")

# The run-time library: the shared object and its SONAME link, a shlibs
# file for the packages built against it, and the ldconfig trigger of
# libc6, which refreshes the loader's cache after the library comes or goes,
# in place of the maintainer scripts that CPack would add to run ldconfig
# (cmake/deb_ldconfig_trigger.cmake takes those out).  The shlibs policy
# lets a package built against this version use any later one of the same
# SONAME.  CPack reads GENERATE_SHLIBS for all packages at once; the library
# package is the only one with a shared object.
set(CPACK_DEBIAN_LIB_PACKAGE_NAME ${VOREK_LIB_PACKAGE})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_SOURCE vorek)
set(CPACK_DEBIAN_LIB_DESCRIPTION
    "adaptive Huffman stream compression library
The C library under vorek and vorex: it writes and reads the same headerless
stream of adaptive Huffman code words, from buffers or in chunks.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_ldconfig_trigger.cmake)

# The development files: header, static library, the link to the shared
# one, the CMake package and vorek.pc, with the API notes and the example.
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VOREK_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SOURCE vorek)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "adaptive Huffman stream compression library (development files)
The header, the static library, the CMake package and the pkg-config file
of the library under vorek and vorex, with its API notes and an example.")
if(TARGET vorek_shared)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VOREK_LIB_PACKAGE} (= ${PROJECT_VERSION})")
endif()
# Library dependencies come from the linked binaries, through dpkg-shlibdeps
# (package dpkg-dev) with file; cmake/cpack_project.cmake stops the .deb packages with
# a line saying so where it is missing, rather than guess them.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS ON)
include(CPack)

# ---- Install check ---------------------------------------------------------
# The installed tree and the packages, checked from a scratch prefix;
# lintian judges the .deb files of hardened, optimized builds, the only ones
# meant to ship (a Debug build has no fortified calls).
if(VOREK_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install.layout
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DCONFIG=$<CONFIG>
                   -DSOURCE=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
                   -DLINTIAN=$<AND:$<BOOL:${VOREK_HARDENING}>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>> -DCOMPILER=${CMAKE_CXX_COMPILER_ID}
                   -DSCRATCH=${PROJECT_BINARY_DIR}/install-check -DCPACK=${CMAKE_CPACK_COMMAND}
                   -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DSHARED=$<TARGET_EXISTS:vorek_shared>
                   -DABI_MAJOR=${VOREK_ABI_MAJOR} -DABI_VERSION=${VOREK_ABI_VERSION}
                   -DSTATIC_PROGRAMS=$<BOOL:${VOREK_STATIC_PROGRAMS}>
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
endif()
