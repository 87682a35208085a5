# Run by CTest as it starts (a test include file of cv_test's SUITES): one CTest test
# for each test suite of a GoogleTest executable, named after the suite, that runs the
# suite's cases in one process. The suites are asked of the executable itself
# (--gtest_list_tests), so a suite or case added to it runs without configuring again;
# the list is kept next to the executable and asked again when the executable changes.
#
# cv_write_suite_tests(EXECUTABLE <file> OUTPUT <file> ENVIRONMENT <value> TIMEOUT <s>)
function(cv_write_suite_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;OUTPUT;ENVIRONMENT;TIMEOUT" "" ${ARGN})
  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARG_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listed}\n${errors}")
  endif()
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(script "")
  set(count 0)
  foreach(line IN LISTS lines)
    # A suite's line starts at the margin and ends with a dot (a typed or parameterised
    # suite's is followed by a comment); its cases are indented below it.
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==] TIMEOUT ${ARG_TIMEOUT})\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${ARG_EXECUTABLE} lists no test suite:\n${listed}")
  endif()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
