# Installs the build into a scratch prefix and runs the installed suite from a
# directory outside the project, as a user would:
#   1. it passes against the vesk installed beside it, reading the installed
#      reference notice (no note);
#   2. with the installed reference removed, the one-line note names the
#      installed regeneration tool, which rewrites it so that the note goes;
#   3. with the installed reference changed, the note names the installed
#      file it compared;
#   4. with the installed vesk replaced by /bin/false, it fails: it judged the
#      installed tool, not the one in the build tree;
#   5. with no vesk beside it and no VESK_BIN, every test stops naming both.
# Inputs: BUILD_DIR, PREFIX, WORK_DIR (all absolute).

file(REMOVE_RECURSE "${PREFIX}" "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed with status ${status}")
endif()
set(suite "${PREFIX}/bin/version_changelog")
set(reference "${PREFIX}/share/version_changelog/version_changelog_block_reference.txt")
set(regenerate "${PREFIX}/bin/version_changelog_regenerate_reference")
foreach(installed IN ITEMS "${suite}" "${PREFIX}/bin/vesk" "${PREFIX}/bin/version_changelog_guardian"
                          "${reference}" "${regenerate}"
                          "${PREFIX}/share/doc/version_changelog/LICENSE")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "the install rules left out ${installed}")
  endif()
endforeach()

function(run_installed_suite)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=VESK_BIN "${suite}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE output ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  set(output "${output}${errors}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

run_installed_suite(--test-threads 1 --show-output)
if(NOT status EQUAL 0 OR output MATCHES "NOTE: reference file")
  message(FATAL_ERROR "the installed suite, run from ${WORK_DIR}, must pass without a note "
                      "(status ${status}):\n${output}")
endif()

file(REMOVE "${reference}")
run_installed_suite(--show-output --exact block_reason_matches_reference_invariants)
string(CONCAT note "NOTE: reference file at tests/fixtures/version_changelog_block_reference.txt missing. "
         "Regenerate via `'${regenerate}' '${reference}'`.\n")
string(FIND "${output}" "${note}" at)
string(REGEX MATCHALL "NOTE:" notes "${output}")
list(LENGTH notes note_count)
if(NOT status EQUAL 0 OR at EQUAL -1 OR NOT note_count EQUAL 1)
  message(FATAL_ERROR "without a reference file the one note must be\n${note}"
                      "(status ${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=VESK_BIN "${regenerate}" "${reference}"
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${regenerate} ${reference} failed with status ${status}")
endif()
run_installed_suite(--show-output --exact block_reason_matches_reference_invariants)
if(NOT status EQUAL 0 OR output MATCHES "NOTE: reference file")
  message(FATAL_ERROR "after the regeneration the note named, no note (status ${status}):\n${output}")
endif()

file(WRITE "${reference}" "not the notice vesk renders\n")
run_installed_suite(--show-output --exact block_reason_matches_reference_invariants)
string(CONCAT note "NOTE: reference file at ${reference} differs from live output. "
         "Regenerate via `'${regenerate}' '${reference}'`.\n")
string(FIND "${output}" "${note}" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "with the installed reference changed the note must name the file it "
                      "compared:\n${note}(status ${status}):\n${output}")
endif()

file(COPY_FILE /bin/false "${PREFIX}/bin/vesk")
run_installed_suite(--exact first_install_silent_writes_sentinel)
if(NOT status EQUAL 101 OR NOT output MATCHES "test result: FAILED. 0 passed; 1 failed")
  message(FATAL_ERROR "with the installed vesk broken the installed suite must fail "
                      "(status ${status}):\n${output}")
endif()

file(REMOVE "${PREFIX}/bin/vesk")
run_installed_suite(--exact first_install_silent_writes_sentinel)
string(FIND "${output}" "no vesk to judge: none beside the suite (${PREFIX}/bin/vesk: No such file or directory) and VESK_BIN is not set" at)
if(NOT status EQUAL 101 OR at EQUAL -1)
  message(FATAL_ERROR "with no vesk installed beside it and no VESK_BIN the installed suite must "
                      "stop naming both (status ${status}):\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${WORK_DIR}")
