# Runs the song generator into a fresh folder and fails unless its output equals the
# committed song byte for byte.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} ${WORK_DIR}/song.xm RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "song generator failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/song.xm ${COMMITTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "regenerated song differs from ${COMMITTED}")
endif()
message(STATUS "regenerated song equals ${COMMITTED}")
