# Registers a GoogleTest binary with ctest: one process per test suite.
#
# A test process pays for loading the binary and, under the sanitizers, for registering and
# later scanning the instrumented globals: well over half a second each under AddressSanitizer.
# With a process per test that start-up was most of the sanitizer stages' time. A suite's
# tests share one process and one temporary home, as they do when the binary runs alone.
#
# The suites named in ONE_PROCESS_EACH keep a process, and so a home, per test: their tests
# expect the user's folders as a fresh install leaves them, or are long enough that one
# process for all of them would hold up a stage on a machine with cores to spare.
#
# The suites named in START_FIRST, longest first, start before the rest. On a clean clone
# ctest has no times of its own to order by, and a long suite started last runs on alone
# while the other cores idle.
#
# The suites named in ALONE run before all others, while no other test runs: they hold the
# display's keyboard focus across a message loop, and any other test process that brings a
# window to the front takes it.
#
#   varnock_add_test_suites(target
#       LAUNCHER script            runs each process (and the listing)
#       TIMEOUT_PER_TEST seconds   a suite's limit grows with its number of tests
#       ONE_PROCESS_EACH suite...
#       START_FIRST suite...
#       ALONE suite...)
function(varnock_add_test_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAUNCHER;TIMEOUT_PER_TEST" "ONE_PROCESS_EACH;START_FIRST;ALONE")

    # ctest lists the binary when it first runs after a build (or after a change to this
    # registration), the way GoogleTest's own discovery does in its PRE_TEST mode.
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    string(REPLACE ";" "," one_each "${arg_ONE_PROCESS_EACH}")
    string(REPLACE ";" "," first "${arg_START_FIRST}")
    string(REPLACE ";" "," alone "${arg_ALONE}")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(LAUNCHER [==[${arg_LAUNCHER}]==])
set(WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TIMEOUT_PER_TEST ${arg_TIMEOUT_PER_TEST})
set(ONE_PROCESS_EACH [==[${one_each}]==])
set(START_FIRST [==[${first}]==])
set(ALONE [==[${alone}]==])
set(CTEST_FILE [==[${ctest_file}]==])
set(list_script [==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestSuitesList.cmake]==])
if(NOT EXISTS \"\${TEST_EXECUTABLE}\")
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
    return()
endif()
if(NOT EXISTS \"\${CTEST_FILE}\"
        OR \"\${TEST_EXECUTABLE}\" IS_NEWER_THAN \"\${CTEST_FILE}\"
        OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${CTEST_FILE}\"
        OR \"\${list_script}\" IS_NEWER_THAN \"\${CTEST_FILE}\")
    include(\"\${list_script}\")
endif()
include(\"\${CTEST_FILE}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
        "${include_file}")
endfunction()
