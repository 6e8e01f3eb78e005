# Read by cpack for each generator.  The Debian packages each have a summary
# of their own, the first line of CPACK_DEBIAN_<COMPONENT>_DESCRIPTION;
# CPackDeb would put the project's summary above it, so the DEB generator
# goes without one.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()
