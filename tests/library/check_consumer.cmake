# Installs the build into a scratch prefix, then builds examples/example.c
# against the installed tree twice, through find_package(vorek CONFIG) and
# through pkg-config, and runs both on a buffer and on a stream.
#   cmake -DBUILD=dir -DCONFIG=cfg -DSCRATCH=dir -DSOURCE=dir -DCC=cc -P check_consumer.cmake
cmake_minimum_required(VERSION 3.16)

function(must_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/prefix")
must_run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --config "${CONFIG}")
foreach(path include/vorek.h)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "the install lacks ${path}")
  endif()
endforeach()
file(GLOB_RECURSE pc_files "${prefix}/*/vorek.pc")
file(GLOB_RECURSE config_files "${prefix}/*/vorekConfig.cmake")
file(GLOB_RECURSE static_libs "${prefix}/*/libvorek.a")
if(NOT pc_files OR NOT config_files OR NOT static_libs)
  message(FATAL_ERROR "the install lacks vorek.pc, vorekConfig.cmake or libvorek.a")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
get_filename_component(lib_dir "${pc_dir}" DIRECTORY)

# One library version everywhere: the header's, the CMake package's and
# vorek.pc's.
file(STRINGS "${prefix}/include/vorek.h" header_version REGEX "^#define VOREK_LIB_VERSION_STRING ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header_version "${header_version}")
list(GET config_files 0 config_file)
get_filename_component(config_dir "${config_file}" DIRECTORY)
include("${config_dir}/vorekConfigVersion.cmake")
if(NOT PACKAGE_VERSION STREQUAL header_version)
  message(FATAL_ERROR "the CMake package's version ${PACKAGE_VERSION} is not the header's ${header_version}")
endif()

set(expected_buffer "vorek 20000110\n9e 2f 0d d0 dd 8e c9 50\nabracadabra\n")
function(check_example exe how)
  set(ENV{LD_LIBRARY_PATH} "${lib_dir}")
  must_run(${exe})
  if(NOT run_output STREQUAL expected_buffer)
    message(FATAL_ERROR "${how}: the example printed\n${run_output}")
  endif()
  must_run(${exe} "${SOURCE}/tests/vectors/abracadabra.vk")
  file(READ "${SOURCE}/tests/vectors/abracadabra.in" original)
  if(NOT run_output STREQUAL original)
    message(FATAL_ERROR "${how}: the example decoded abracadabra.vk to\n${run_output}")
  endif()
endfunction()

# 1. CMake's package.
set(consumer "${SCRATCH}/consumer")
must_run(${CMAKE_COMMAND} -S "${SOURCE}/tests/library/consumer" -B "${consumer}"
         "-DCMAKE_PREFIX_PATH=${prefix}" "-DEXAMPLE_SOURCE=${SOURCE}/examples/example.c"
         "-DCMAKE_C_COMPILER=${CC}")
must_run(${CMAKE_COMMAND} --build "${consumer}")
check_example("${consumer}/example" "find_package")

# 2. pkg-config, where it is installed.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  # Where docs/api.md says vorek.pc is: PREFIX/lib/$(cc -print-multiarch)/pkgconfig.
  execute_process(COMMAND ${CC} -print-multiarch OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE multiarch_rc ERROR_QUIET)
  if(multiarch_rc EQUAL 0 AND pc_dir MATCHES "/lib/[^/]+-linux-[^/]+/pkgconfig$"
     AND NOT pc_dir STREQUAL "${prefix}/lib/${multiarch}/pkgconfig")
    message(FATAL_ERROR "vorek.pc is not in PREFIX/lib/${multiarch}/pkgconfig as docs/api.md says")
  endif()
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  must_run(${PKG_CONFIG} --modversion vorek)
  string(STRIP "${run_output}" pc_version)
  if(NOT pc_version STREQUAL header_version)
    message(FATAL_ERROR "vorek.pc's version ${pc_version} is not the header's ${header_version}")
  endif()
  must_run(${PKG_CONFIG} --cflags --libs vorek)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  must_run(${CC} "${SOURCE}/examples/example.c" ${flags} -o "${SCRATCH}/example_pc")
  check_example("${SCRATCH}/example_pc" "pkg-config")
  message(STATUS "the example built against the installed tree by CMake and by pkg-config")
else()
  message(STATUS "pkg-config not found: the example built by CMake only")
endif()
