# Included by ctest when the test binary is newer than its list (see TestSuites.cmake): lists
# its tests and writes the ctest file with one test per suite, or one per test for the suites
# in ONE_PROCESS_EACH.
cmake_policy(PUSH)
cmake_policy(VERSION 3.22)  # ctest reads include files under its oldest policies

execute_process(
    COMMAND "${LAUNCHER}" "${TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIR}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE status
    TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${listing_errors}")
endif()

string(REPLACE "," ";" one_each "${ONE_PROCESS_EACH}")
string(REPLACE "," ";" first "${START_FIRST}")
string(REPLACE "," ";" alone "${ALONE}")
list(LENGTH first first_count)
# Suite names hold only letters, digits, '_' and '/': a ';' cannot split the list.
string(REPLACE "\n" ";" lines "${listing}")

# A suite line ends with '.', its tests follow indented; comments after '#' give the
# parameter of a parameterised test.
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set("tests_${suite}" "")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
        list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(out "")
# A suite's time limit grows with its tests up to eight tests' worth: a hung test still ends
# its run within minutes, and the longest suites have room on a loaded machine.
# ctest starts the highest cost first: the ALONE suites, then the START_FIRST suites in their
# order, then the others by their number of tests. A RUN_SERIAL test waits until no other
# runs, so the ALONE ones come first, when nothing does yet.
macro(add_one name filter count cost serial)
    set(limit_tests ${count})
    if(limit_tests GREATER 8)
        set(limit_tests 8)
    endif()
    math(EXPR timeout "${TIMEOUT_PER_TEST} * ${limit_tests}")
    string(APPEND out
        "add_test([==[${name}]==] [==[${LAUNCHER}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
        "TIMEOUT ${timeout} COST ${cost} RUN_SERIAL ${serial})\n")
endmacro()

foreach(suite IN LISTS suites)
    set(enabled "")
    foreach(test IN LISTS "tests_${suite}")
        if(NOT test MATCHES "^DISABLED_")
            list(APPEND enabled "${test}")
        endif()
    endforeach()
    list(LENGTH enabled count)
    if(count EQUAL 0)
        continue()  # kept for running by hand with --gtest_also_run_disabled_tests
    endif()
    list(FIND first "${suite}" rank)
    set(serial FALSE)
    if(suite IN_LIST alone)
        set(serial TRUE)
        set(cost 200000)
    elseif(rank GREATER_EQUAL 0)
        math(EXPR cost "100000 + 1000 * (${first_count} - ${rank})")
    elseif(suite IN_LIST one_each)
        set(cost 1)
    else()
        set(cost ${count})
    endif()
    if(suite IN_LIST one_each)
        foreach(test IN LISTS enabled)
            add_one("${suite}.${test}" "${suite}.${test}" 1 ${cost} ${serial})
        endforeach()
    else()
        add_one("${suite}" "${suite}.*" ${count} ${cost} ${serial})
    endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${out}")
cmake_policy(POP)
