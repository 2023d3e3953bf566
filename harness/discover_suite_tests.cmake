# Runs after every build of the suite: lists its tests and writes a CTest file
# with one test per name, each its own process of the suite (`--exact NAME`),
# so `ctest -j` runs them in parallel and dashboards see each one. Each is
# labelled `integration` and with its group (`ctest -L suppression`).
# Inputs: SUITE (the executable), WORKING_DIR, GROUPS (the groups file of
# list_suite_tests.cmake), OUTPUT (the file to write).
include("${GROUPS}")
execute_process(
  COMMAND "${SUITE}" --list
  WORKING_DIRECTORY "${WORKING_DIR}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SUITE} --list failed with status ${status}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_]+): test$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT DEFINED vc_suite_group_${name})
      message(FATAL_ERROR "${SUITE} lists ${name}, which ${GROUPS} puts in no group")
    endif()
    string(APPEND content
      "add_test([=[suite.test.${name}]=] [==[${SUITE}]==] --exact [=[${name}]=])\n"
      "set_tests_properties([=[suite.test.${name}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
      " ENVIRONMENT VESK_BIN= LABELS [=[integration;${vc_suite_group_${name}}]=])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${SUITE} --list named no tests")
endif()
file(WRITE "${OUTPUT}" "${content}")
