# Read by cpack for each generator.  The Debian packages each have a summary
# of their own, the first line of CPACK_DEBIAN_<COMPONENT>_DESCRIPTION;
# CPackDeb would put the project's summary above it, so the DEB generator
# goes without one.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()

# The .deb packages' dependencies are read from the binaries by
# dpkg-shlibdeps (package dpkg-dev), which CPackDeb feeds with the help of
# file.  Without them they would have none, or guessed ones without versions
# that install where the tools cannot run, so the DEB generator stops here;
# the .tar.gz, made before it, is unaffected.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(VOREK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(VOREK_FILE file)
  if(NOT VOREK_DPKG_SHLIBDEPS OR NOT VOREK_FILE)
    message(FATAL_ERROR "The .deb packages read their dependencies from the binaries with "
                        "dpkg-shlibdeps and file: install dpkg-dev file (apt-get install dpkg-dev "
                        "file), or make only the .tar.gz with cpack -G TGZ")
  endif()
endif()
