# Run by CTest as it starts (a test include file of cv_test's SUITES): CTest tests for
# each test suite of a GoogleTest executable, named after the suite, each running a
# group of the suite's cases in one process (a process's start and its fixture's
# first set-up cost more than most cases). The suites are asked of the executable itself
# (--gtest_list_tests), so a suite or case added to it runs without configuring again;
# the list is kept next to the executable and asked again when the executable changes.
#
# cv_write_suite_tests(EXECUTABLE <file> OUTPUT <file> ENVIRONMENT <value> TIMEOUT <s>
#                      [LAUNCHER <program>])
# With a launcher each test runs as `<program> <file> --gtest_filter=...`.
function(cv_write_suite_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;OUTPUT;ENVIRONMENT;TIMEOUT;LAUNCHER" "" ${ARGN})
  set(launch "")
  if(ARG_LAUNCHER)
    set(launch "[==[${ARG_LAUNCHER}]==] ")
  endif()
  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARG_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listed}\n${errors}")
  endif()
  # The comments after a parameterised suite or case (its parameter's text) may hold
  # brackets and semicolons, which a CMake list would take as its own.
  string(REGEX REPLACE " *#[^\n]*" "" listed "${listed}")
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(script "")
  set(count 0)
  set(suite "")
  set(cases "")
  # A suite's cases run in one process, in groups of at most `per_group` cases (a
  # table of many cases runs beside itself); a sweep's parts (a suite named Sweep/...)
  # each run as a test of their own, side by side.
  set(per_group 24)
  macro(cv_flush_suite)
    if(NOT suite STREQUAL "")
      list(LENGTH cases n)
      if(suite MATCHES "^Sweep/")
        set(group_size 1)
      else()
        set(group_size ${per_group})
      endif()
      set(group "")
      set(in_group 0)
      set(part 0)
      math(EXPR groups "(${n} + ${group_size} - 1) / ${group_size}")
      foreach(case IN LISTS cases)
        if(group STREQUAL "")
          set(group "${suite}.${case}")
        else()
          string(APPEND group ":${suite}.${case}")
        endif()
        math(EXPR in_group "${in_group} + 1")
        if(in_group EQUAL group_size)
          cv_add_group()
        endif()
      endforeach()
      if(in_group GREATER 0)
        cv_add_group()
      endif()
    endif()
  endmacro()
  macro(cv_add_group)
    math(EXPR part "${part} + 1")
    if(group_size EQUAL 1)
      set(test_name "${group}")
    elseif(groups EQUAL 1)
      set(test_name "${suite}")
    else()
      set(test_name "${suite}#${part}of${groups}")
    endif()
    string(APPEND script
      "add_test([==[${test_name}]==] ${launch}[==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${group}]==])\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==] TIMEOUT ${ARG_TIMEOUT})\n")
    math(EXPR count "${count} + 1")
    set(group "")
    set(in_group 0)
  endmacro()
  foreach(line IN LISTS lines)
    # A suite's line starts at the margin and ends with a dot (a typed or parameterised
    # suite's is followed by a comment); its cases are indented below it (a
    # parameterised case's followed by a comment).
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(next_suite "${CMAKE_MATCH_1}")
      cv_flush_suite()
      set(suite "${next_suite}")
      set(cases "")
    elseif(line MATCHES "^  ([^ #]+)( *#.*)?$")
      list(APPEND cases "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  cv_flush_suite()
  if(count EQUAL 0)
    message(FATAL_ERROR "${ARG_EXECUTABLE} lists no test suite:\n${listed}")
  endif()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
