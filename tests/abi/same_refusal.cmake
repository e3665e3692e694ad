# The stand-in host (--set-plain) and the snapshot tool (--set) refuse
# SETTING alike: the same exit status and the same message after each
# program's name, and neither leaves its output behind.
#   HOST, BUNDLE, IN, SNAPSHOT, SETTING, and OUT: the outputs' path without
#   its ending
set(wav "${OUT}.wav")
set(png "${OUT}.png")
file(REMOVE "${wav}" "${png}")
execute_process(COMMAND ${HOST} render ${BUNDLE} ${IN} ${wav} --set-plain ${SETTING}
                RESULT_VARIABLE host_rc ERROR_VARIABLE host_err)
execute_process(COMMAND ${SNAPSHOT} ${png} --set ${SETTING} RESULT_VARIABLE snap_rc ERROR_VARIABLE snap_err)
foreach(rc IN ITEMS "${host_rc}" "${snap_rc}")
  if(NOT rc MATCHES "^[0-9]+$" OR rc EQUAL 0)
    message(FATAL_ERROR "${SETTING}: not refused (${host_rc}, ${snap_rc})\n${host_err}\n${snap_err}")
  endif()
endforeach()
if(NOT host_rc EQUAL snap_rc)
  message(FATAL_ERROR "${SETTING}: exit status ${host_rc} from the host, ${snap_rc} from the snapshot tool")
endif()
string(REGEX MATCH "^sonderlow-host: ([^\n]+)" line "${host_err}")
set(host_why "${CMAKE_MATCH_1}")
string(REGEX MATCH "^sonderlow_snapshot: ([^\n]+)" line "${snap_err}")
set(snap_why "${CMAKE_MATCH_1}")
if(host_why STREQUAL "" OR NOT host_why STREQUAL snap_why)
  message(FATAL_ERROR "${SETTING}: refused in other words\n${host_err}\n${snap_err}")
endif()
if(EXISTS "${wav}" OR EXISTS "${png}")
  message(FATAL_ERROR "${SETTING}: an output was left behind")
endif()
message(STATUS "${SETTING}: ${host_rc}, ${host_why}")
