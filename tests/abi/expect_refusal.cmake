# Runs PROGRAM with ARGS; passes when it exits with an error message and a
# non-zero status, fails when it succeeds or dies of a signal.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: ${rc}\n${err}")
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: accepted")
endif()
if(err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: refused without a message")
endif()
message(STATUS "refused (${rc}): ${err}")
