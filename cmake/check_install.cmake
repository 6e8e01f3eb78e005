# Installs the build into a scratch prefix and makes the packages, then
# checks that the .tar.gz holds the whole tree, that each .deb (vorek,
# libvorek<ABI major>, libvorek-dev) holds its own files and no others with
# its own copyright file and changelog, that the library package has a
# shlibs file and the ldconfig trigger in place of maintainer scripts, and
# that lintian finds nothing wrong with any .deb.
#   cmake -DBUILD=build-dir -DCONFIG=config -DSOURCE=source-dir -DVERSION=version
#         -DLINTIAN=0|1 -DCOMPILER=compiler-id -DSCRATCH=dir -DCPACK=cpack
#         -DLIBDIR=lib-dir -DSHARED=0|1 -DABI_MAJOR=n -DABI_VERSION=x.y.z -DSTATIC_PROGRAMS=0|1
#         -P check_install.cmake
cmake_minimum_required(VERSION 3.20)

# The manual pages and the changelog are compressed where gzip is found,
# as at build time.
find_program(GZIP gzip)
if(GZIP)
  set(gz .gz)
else()
  set(gz "")
endif()
# The files of each package, relative to the prefix.
set(lib_package libvorek${ABI_MAJOR})
set(packages vorek ${lib_package} libvorek-dev)
if(NOT SHARED)
  list(REMOVE_ITEM packages ${lib_package})
endif()
set(files_vorek bin/vorek bin/vorex share/man/man1/vorek.1${gz} share/man/man1/vorex.1${gz}
    share/doc/vorek/format.md share/doc/vorek/README.md share/doc/vorek/LICENSE
    share/doc/vorek/copyright share/doc/vorek/changelog${gz})
if(STATIC_PROGRAMS)
  list(APPEND files_vorek share/lintian/overrides/vorek)
endif()
set(files_${lib_package} ${LIBDIR}/libvorek.so.${ABI_MAJOR} ${LIBDIR}/libvorek.so.${ABI_VERSION}
    share/doc/${lib_package}/copyright share/doc/${lib_package}/changelog${gz})
set(files_libvorek-dev include/vorek.h ${LIBDIR}/libvorek.a
    ${LIBDIR}/cmake/vorek/vorekConfig.cmake ${LIBDIR}/cmake/vorek/vorekConfigVersion.cmake
    ${LIBDIR}/cmake/vorek/vorekTargets.cmake ${LIBDIR}/cmake/vorek/vorekTargets-release.cmake
    ${LIBDIR}/pkgconfig/vorek.pc share/doc/libvorek-dev/api.md
    share/doc/libvorek-dev/examples/example.c
    share/doc/libvorek-dev/copyright share/doc/libvorek-dev/changelog${gz})
if(SHARED)
  list(APPEND files_libvorek-dev ${LIBDIR}/libvorek.so)
endif()
string(TOLOWER "${CONFIG}" config_lower)
if(config_lower STREQUAL "")
  set(config_lower noconfig)
endif()
list(TRANSFORM files_libvorek-dev REPLACE "-release\\.cmake$" "-${config_lower}.cmake")
set(expected "")
foreach(package IN LISTS packages)
  list(APPEND expected ${files_${package}})
endforeach()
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
if(GZIP)
  foreach(page vorek.1 vorex.1)
    check_compressed("${prefix}/share/man/man1/${page}.gz" "${SOURCE}/man/${page}")
  endforeach()
endif()

# Each package's changelog and copyright file: the changelog's first entry
# is for this version, and the copyright file carries LICENSE's holder and
# permission text.
file(STRINGS "${SOURCE}/LICENSE" license_lines REGEX "^Copyright \\(c\\) ")
string(REPLACE "Copyright (c) " "" holder "${license_lines}")
file(STRINGS "${SOURCE}/LICENSE" permission REGEX "^Permission is hereby granted")
foreach(package IN LISTS packages)
  set(doc "${prefix}/share/doc/${package}")
  if(GZIP)
    check_compressed("${doc}/changelog.gz" "${SOURCE}/packaging/changelog")
    must_run(${GZIP} -dc "${doc}/changelog.gz")
    set(changelog "${run_output}")
  else()
    file(READ "${doc}/changelog" changelog)
  endif()
  if(NOT changelog MATCHES "^vorek \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "the changelog's first entry is not for version ${VERSION}: add one to packaging/changelog")
  endif()

  file(READ "${doc}/copyright" copyright)
  if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     OR NOT copyright MATCHES "\nCopyright: ${holder}\nLicense: Expat\n ${permission}\n")
    message(FATAL_ERROR "share/doc/${package}/copyright does not carry the licence of LICENSE:\n${copyright}")
  endif()
endforeach()

# The installed tools and shared library are stripped.
find_program(READELF readelf)
if(READELF)
  set(binaries bin/vorek bin/vorex)
  if(SHARED)
    list(APPEND binaries ${LIBDIR}/libvorek.so.${ABI_VERSION})
  endif()
  foreach(binary IN LISTS binaries)
    must_run(${READELF} -S "${prefix}/${binary}")
    if(run_output MATCHES "\\.symtab")
      message(FATAL_ERROR "cmake --install --strip left the symbol table in ${binary}")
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

# 3. CPack: the .tar.gz holds the whole tree, and each .deb exactly its own
# files.
set(out "${SCRATCH}/packages")
file(REMOVE_RECURSE "${out}")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_PROGRAM file)
if(NOT FILE_PROGRAM)
  set(DPKG_SHLIBDEPS "")
endif()
if(DPKG_SHLIBDEPS)
  must_run(${CPACK} --config "${BUILD}/CPackConfig.cmake" -C "${CONFIG}" -B "${out}")
else()
  # Without dpkg-shlibdeps or file the .deb packages cannot get their
  # dependencies from the binaries: cpack must make the .tar.gz, then stop
  # on the DEB generator with a line that names dpkg-dev.
  execute_process(COMMAND ${CPACK} --config "${BUILD}/CPackConfig.cmake" -C "${CONFIG}" -B "${out}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE cpack_out ERROR_VARIABLE cpack_err)
  if(rc EQUAL 0 OR NOT "${cpack_out}${cpack_err}" MATCHES "install dpkg-dev")
    message(FATAL_ERROR "cpack without dpkg-shlibdeps or file (status ${rc}) did not stop on the .deb "
                        "with a line naming dpkg-dev:\n${cpack_out}${cpack_err}")
  endif()
endif()
file(GLOB tgz "${out}/*.tar.gz")
list(LENGTH tgz tgz_count)
if(NOT tgz_count EQUAL 1)
  message(FATAL_ERROR "cpack made ${tgz_count} .tar.gz files in ${out}, not one")
endif()
must_run(${CMAKE_COMMAND} -E tar tzf "${tgz}")
set(tgz_list "${run_output}")
foreach(path IN LISTS expected)
  if(NOT tgz_list MATCHES "/${path}\n")
    message(FATAL_ERROR "${tgz} lacks ${path}")
  endif()
endforeach()

file(GLOB debs "${out}/*.deb")
if(NOT DPKG_SHLIBDEPS)
  if(debs)
    message(FATAL_ERROR "cpack made .deb files without dpkg-shlibdeps or file:\n${debs}")
  endif()
  message(STATUS "install tree and ${tgz} checked; no .deb without dpkg-shlibdeps or file, as it "
                 "should be (the .deb checks need dpkg-dev and file)")
  return()
endif()
set(expected_debs "")
foreach(package IN LISTS packages)
  file(GLOB deb_${package} "${out}/${package}_${VERSION}_*.deb")
  if(NOT deb_${package})
    message(FATAL_ERROR "cpack made no ${package} .deb in ${out}:\n${debs}")
  endif()
  list(APPEND expected_debs ${deb_${package}})
endforeach()
list(SORT debs)
list(SORT expected_debs)
if(NOT debs STREQUAL expected_debs)
  message(FATAL_ERROR "cpack made the .deb files\n${debs}\nnot\n${expected_debs}")
endif()

find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  file(MAKE_DIRECTORY "${SCRATCH}/control")
  foreach(package IN LISTS packages)
    set(deb "${deb_${package}}")
    # The files and links of the .deb, against the package's list.
    must_run(${DPKG_DEB} --contents "${deb}")
    string(REGEX MATCHALL "(^|\n)[-l][^\n]* \\./[^\n]*" entries "${run_output}")
    set(deb_files "")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\n?[^\n]* \\./([^ \n]+)( -> [^\n]*)?$" "\\1" path "${entry}")
      list(APPEND deb_files "${path}")
    endforeach()
    set(want ${files_${package}})
    list(TRANSFORM want PREPEND usr/)
    list(SORT deb_files)
    list(SORT want)
    if(NOT deb_files STREQUAL want)
      message(FATAL_ERROR "${deb} holds\n  ${deb_files}\nnot\n  ${want}")
    endif()

    # Its control fields and control files.
    set(control "${SCRATCH}/control/${package}")
    must_run(${DPKG_DEB} --control "${deb}" "${control}")
    file(READ "${control}/control" fields)
    file(GLOB control_files RELATIVE "${control}" "${control}/*")
    list(SORT control_files)
    if(package STREQUAL "vorek")
      set(section utils)
      set(want_control control md5sums)
      if(fields MATCHES "\nDepends:[^\n]*libvorek")
        message(FATAL_ERROR "${deb} depends on the shared library, which the tools do not use:\n${fields}")
      endif()
    elseif(package STREQUAL lib_package)
      set(section libs)
      set(want_control control md5sums shlibs triggers)
      file(READ "${control}/shlibs" shlibs)
      if(NOT shlibs STREQUAL "libvorek ${ABI_MAJOR} ${lib_package} (>= ${VERSION})\n")
        message(FATAL_ERROR "${deb}: shlibs file is\n${shlibs}")
      endif()
      file(STRINGS "${control}/triggers" triggers)
      if(NOT triggers STREQUAL "activate-noawait ldconfig")
        message(FATAL_ERROR "${deb}: triggers file is\n${triggers}")
      endif()
    else()
      set(section libdevel)
      set(want_control control md5sums)
      if(SHARED AND NOT fields MATCHES "\nDepends: ${lib_package} \\(= ${VERSION}\\)\n")
        message(FATAL_ERROR "${deb} does not depend on ${lib_package} (= ${VERSION}):\n${fields}")
      endif()
    endif()
    if(NOT fields MATCHES "\nSection: ${section}\n")
      message(FATAL_ERROR "${deb} is not in section ${section}:\n${fields}")
    endif()
    if(NOT control_files STREQUAL want_control)
      message(FATAL_ERROR "${deb} has the control files ${control_files}, not ${want_control}")
    endif()
  endforeach()
endif()

# 4. lintian, where it is installed, on all the .deb files in one run: no
# error, no warning, and none of its hardening tags, which it reports only
# as notes (I:).  Its other notes and its remark about running as root do
# not count.
find_program(LINTIAN_PROGRAM lintian)
if(NOT LINTIAN)
  message(STATUS "lintian not run: a Debug build or one without VOREK_HARDENING is not one to ship")
elseif(NOT LINTIAN_PROGRAM)
  message(STATUS "lintian not found: the .deb files are not linted")
else()
  # lintian leaves temporary files behind; they go to the scratch folder.
  file(MAKE_DIRECTORY "${SCRATCH}/lintian-tmp")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${SCRATCH}/lintian-tmp"
                          ${LINTIAN_PROGRAM} --display-info --tag-display-limit 0 ${debs}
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
    message(FATAL_ERROR "lintian ${debs} (status ${rc}):\n${out}${err}")
  endif()
  message(STATUS "lintian passed ${debs}")
endif()
message(STATUS "install tree, ${tgz} and ${debs} checked")
