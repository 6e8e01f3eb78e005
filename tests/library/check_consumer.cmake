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
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  must_run(${PKG_CONFIG} --cflags --libs vorek)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  must_run(${CC} "${SOURCE}/examples/example.c" ${flags} -o "${SCRATCH}/example_pc")
  check_example("${SCRATCH}/example_pc" "pkg-config")
  message(STATUS "the example built against the installed tree by CMake and by pkg-config")
else()
  message(STATUS "pkg-config not found: the example built by CMake only")
endif()
