# Installs the build into a scratch prefix and makes both packages, then
# checks that each holds the tools, readable manual pages, the licence and
# the changelog, and that lintian finds nothing wrong with the .deb.
#   cmake -DBUILD=build-dir -DCONFIG=config -DSOURCE=source-dir -DVERSION=version
#         -DLINTIAN=0|1 -DCOMPILER=compiler-id -DSCRATCH=dir -DCPACK=cpack -P check_install.cmake
cmake_minimum_required(VERSION 3.20)

# The manual pages and the changelog are compressed where gzip is found,
# as at build time.
find_program(GZIP gzip)
if(GZIP)
  set(gz .gz)
else()
  set(gz "")
endif()
set(expected bin/vorek bin/vorex share/man/man1/vorek.1${gz} share/man/man1/vorex.1${gz}
    share/doc/vorek/format.md share/doc/vorek/README.md share/doc/vorek/LICENSE
    share/doc/vorek/copyright share/doc/vorek/changelog${gz})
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

# A compressed file must decompress to its source exactly, and its gzip
# header must carry neither a file name nor a time stamp (gzip -n).
function(check_compressed file source)
  file(READ "${file}" header HEX LIMIT 8)
  string(SUBSTRING "${header}" 6 2 flags)
  string(SUBSTRING "${header}" 8 8 mtime)
  math(EXPR name_bit "0x${flags} & 8")
  if(NOT header MATCHES "^1f8b08" OR NOT name_bit EQUAL 0 OR NOT mtime STREQUAL "00000000")
    message(FATAL_ERROR "${file}: not gzip -n output (header ${header})")
  endif()
  must_run(${GZIP} -dc "${file}")
  file(READ "${source}" original)
  if(NOT run_output STREQUAL original)
    message(FATAL_ERROR "${file} does not decompress to ${source}")
  endif()
endfunction()

# 1. cmake --install --strip into a prefix.
set(prefix "${SCRATCH}/prefix")
must_run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --config "${CONFIG}" --strip)
foreach(path IN LISTS expected)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "cmake --install did not install ${path}")
  endif()
endforeach()
set(doc "${prefix}/share/doc/vorek")
if(GZIP)
  foreach(page vorek.1 vorex.1)
    check_compressed("${prefix}/share/man/man1/${page}.gz" "${SOURCE}/man/${page}")
  endforeach()
  check_compressed("${doc}/changelog.gz" "${SOURCE}/packaging/changelog")
  must_run(${GZIP} -dc "${doc}/changelog.gz")
  set(changelog "${run_output}")
else()
  file(READ "${doc}/changelog" changelog)
endif()
if(NOT changelog MATCHES "^vorek \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the changelog's first entry is not for version ${VERSION}: add one to packaging/changelog")
endif()

# The copyright file carries LICENSE's holder and permission text.
file(READ "${doc}/copyright" copyright)
file(STRINGS "${SOURCE}/LICENSE" license_lines REGEX "^Copyright \\(c\\) ")
string(REPLACE "Copyright (c) " "" holder "${license_lines}")
file(STRINGS "${SOURCE}/LICENSE" permission REGEX "^Permission is hereby granted")
if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
   OR NOT copyright MATCHES "\nCopyright: ${holder}\nLicense: Expat\n ${permission}\n")
  message(FATAL_ERROR "share/doc/vorek/copyright does not carry the licence of LICENSE:\n${copyright}")
endif()

# The installed tools are stripped.
find_program(READELF readelf)
if(READELF)
  foreach(tool vorek vorex)
    must_run(${READELF} -S "${prefix}/bin/${tool}")
    if(run_output MATCHES "\\.symtab")
      message(FATAL_ERROR "cmake --install --strip left the symbol table in bin/${tool}")
    endif()
  endforeach()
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
    must_run(${MAN} --warnings=w -l "${prefix}/share/man/man1/${tool}.1${gz}")
    if(NOT run_errors STREQUAL "" OR NOT run_output MATCHES "SYNOPSIS" OR NOT run_output MATCHES "EXIT STATUS")
      message(FATAL_ERROR "man -l ${tool}.1${gz} gave warnings or no synopsis:\n${run_errors}")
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

# 4. lintian, where it is installed: no error, no warning, and none of its
# hardening tags, which it reports only as notes (I:).  Its other notes and
# its remark about running as root do not count.
find_program(LINTIAN_PROGRAM lintian)
if(NOT LINTIAN)
  message(STATUS "lintian not run: a Debug build or one without VOREK_HARDENING is not one to ship")
elseif(NOT LINTIAN_PROGRAM)
  message(STATUS "lintian not found: the .deb is not linted")
else()
  # lintian leaves temporary files behind; they go to the scratch folder.
  file(MAKE_DIRECTORY "${SCRATCH}/lintian-tmp")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${SCRATCH}/lintian-tmp"
                          ${LINTIAN_PROGRAM} --display-info --tag-display-limit 0 "${deb}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # With clang, glibc's headers fortify memcpy and the like but not the
  # printf family in C++ (its wrappers there need GCC's __va_arg_pack), so
  # a Clang build is let off lintian's fortify note; packages for shipping
  # are made with GCC, whose builds get no such pass.
  if(COMPILER STREQUAL "Clang")
    string(REGEX REPLACE "I: [^\n]* hardening-no-fortify-functions [^\n]*" "" out "${out}")
  endif()
  string(REGEX MATCHALL "(^|\n)([EW]: |I: [^\n]* hardening-)[^\n]*" complaints "${out}")
  if(complaints OR NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian ${deb} (status ${rc}):\n${out}${err}")
  endif()
  message(STATUS "lintian passed ${deb}")
endif()
message(STATUS "install tree, ${tgz} and ${deb} checked")
