# Install rules of the library: the shared library (lib component; its
# development link in dev), the static library, the header, a CMake package
# (find_package(vorek CONFIG) gives vorek::vorek) and vorek.pc (dev).  The
# two components are the Debian packages libvorek<ABI major> and
# libvorek-dev, and each one's documents go to share/doc/<package>.
include(CMakePackageConfigHelpers)

set(VOREK_LIB_PACKAGE libvorek${VOREK_ABI_MAJOR})
set(VOREK_DEV_PACKAGE libvorek-dev)
set(VOREK_DEV_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VOREK_DEV_PACKAGE})

set(VOREK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorek)
set(vorek_library_targets vorek_static)
if(TARGET vorek_shared)
  list(APPEND vorek_library_targets vorek_shared)
endif()
install(TARGETS ${vorek_library_targets} EXPORT vorekTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib)
install(FILES ${PROJECT_SOURCE_DIR}/include/vorek.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT vorekTargets NAMESPACE vorek:: DESTINATION ${VOREK_CMAKE_DIR} COMPONENT dev)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vorekConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/vorekConfig.cmake INSTALL_DESTINATION ${VOREK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorekConfigVersion.cmake
                                 VERSION ${VOREK_ABI_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorekConfig.cmake ${PROJECT_BINARY_DIR}/vorekConfigVersion.cmake
        DESTINATION ${VOREK_CMAKE_DIR} COMPONENT dev)

# A Windows program that links the DLL's import library needs dllimport.
set(VOREK_PC_CFLAGS "")
if(WIN32 AND TARGET vorek_shared)
  set(VOREK_PC_CFLAGS " -DVOREK_SHARED")
endif()
file(RELATIVE_PATH VOREK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorek.pc.in ${PROJECT_BINARY_DIR}/vorek.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorek.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/docs/api.md DESTINATION ${VOREK_DEV_DOCDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/examples/example.c DESTINATION ${VOREK_DEV_DOCDIR}/examples
        COMPONENT dev)
