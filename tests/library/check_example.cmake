# The example program compresses abracadabra to its known stream and back,
# and decodes a stream file in chunks.
#   cmake -DEXE=example -DSOURCE=dir -P check_example.cmake
execute_process(COMMAND ${EXE} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "vorek 20000110\n9e 2f 0d d0 dd 8e c9 50\nabracadabra\n")
  message(FATAL_ERROR "example gave status ${rc} and printed\n${out}")
endif()
foreach(name abracadabra corpus_alice29_head)
  execute_process(COMMAND ${EXE} ${SOURCE}/tests/vectors/${name}.vk RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  file(READ ${SOURCE}/tests/vectors/${name}.in original)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL original)
    message(FATAL_ERROR "example ${name}.vk gave status ${rc} and other bytes")
  endif()
endforeach()
