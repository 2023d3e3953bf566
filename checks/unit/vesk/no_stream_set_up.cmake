# Fails when the tool refers to the iostream initialiser: then a part of it includes
# <iostream>, and the set-up of the standard streams runs at every start of the hook.
#   NM    the nm of the toolchain
#   TOOL  the vesk executable
execute_process(COMMAND "${NM}" "${TOOL}" OUTPUT_VARIABLE symbols ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${TOOL} failed (${status}): ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*_ZNSt8ios_base4InitC[12]Ev[^\n]*" found "${symbols}")
if(found)
  message(FATAL_ERROR "${TOOL} sets up iostreams at start-up: ${found}")
endif()
