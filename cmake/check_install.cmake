# Installs the build into a scratch prefix and makes both packages, then
# checks that each holds the tools and readable manual pages.
#   cmake -DBUILD=build-dir -DCONFIG=config -DSCRATCH=dir -DCPACK=cpack -P check_install.cmake
cmake_minimum_required(VERSION 3.16)

set(expected bin/vorek bin/vorex share/man/man1/vorek.1 share/man/man1/vorex.1
    share/doc/vorek/format.md share/doc/vorek/README.md)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

function(must_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

# 1. cmake --install into a prefix.
set(prefix "${SCRATCH}/prefix")
must_run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --config "${CONFIG}")
foreach(path IN LISTS expected)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "cmake --install did not install ${path}")
  endif()
endforeach()
file(READ "${prefix}/share/man/man1/vorek.1" page)
if(NOT page MATCHES "^\\.TH VOREK 1")
  message(FATAL_ERROR "share/man/man1/vorek.1 is not the vorek manual page")
endif()

# The installed tool runs and ends with its success status.
file(WRITE "${SCRATCH}/sample.txt" "abracadabra")
execute_process(COMMAND "${prefix}/bin/vorek" "${SCRATCH}/sample.txt" "${SCRATCH}/sample.vk"
                RESULT_VARIABLE rc OUTPUT_QUIET)
file(READ "${SCRATCH}/sample.vk" stream HEX)
if(NOT rc EQUAL 7 OR NOT stream STREQUAL "9e2f0dd0dd8ec950")
  message(FATAL_ERROR "installed vorek gave status ${rc} and stream ${stream}")
endif()

# 2. The manual pages render without warnings.
find_program(MAN man)
if(MAN)
  foreach(tool vorek vorex)
    set(ENV{MANWIDTH} 80)
    must_run(${MAN} --warnings=w -l "${prefix}/share/man/man1/${tool}.1")
    if(NOT run_errors STREQUAL "" OR NOT run_output MATCHES "SYNOPSIS" OR NOT run_output MATCHES "EXIT STATUS")
      message(FATAL_ERROR "man -l ${tool}.1 gave warnings or no synopsis:\n${run_errors}")
    endif()
  endforeach()
endif()

# 3. CPack: the .tar.gz and the .deb hold the same files.
set(packages "${SCRATCH}/packages")
must_run(${CPACK} --config "${BUILD}/CPackConfig.cmake" -C "${CONFIG}" -B "${packages}")
file(GLOB tgz "${packages}/*.tar.gz")
file(GLOB deb "${packages}/*.deb")
if(NOT tgz OR NOT deb)
  message(FATAL_ERROR "cpack made no .tar.gz or no .deb in ${packages}")
endif()
must_run(${CMAKE_COMMAND} -E tar tzf "${tgz}")
set(tgz_list "${run_output}")
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  must_run(${DPKG_DEB} --contents "${deb}")
  set(deb_list "${run_output}")
endif()
foreach(path IN LISTS expected)
  if(NOT tgz_list MATCHES "/${path}\n")
    message(FATAL_ERROR "${tgz} lacks ${path}")
  endif()
  if(DPKG_DEB AND NOT deb_list MATCHES "\\./usr/${path}\n")
    message(FATAL_ERROR "${deb} lacks usr/${path}")
  endif()
endforeach()
message(STATUS "install tree, ${tgz} and ${deb} checked")
