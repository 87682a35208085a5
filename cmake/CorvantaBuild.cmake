# Common build settings and the helpers every folder uses.

add_compile_options(-Wall -Wextra)
# The project's own code builds without a warning; the test build (scripts/test, and
# so CI) makes any new one an error. Qt's and GoogleTest's headers are system headers
# and stay out of it.
if(CORVANTA_WERROR)
  add_compile_options(-Werror)
endif()

if(CORVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVANTA_FUZZ)
  # Every library gets the fuzzer's coverage, so the whole-configuration target
  # steers by the readers of every class; the targets link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVANTA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# cv_link(<target> <scope> <dep>...)
# Links a library, or a program that ends a link (the executable, a test, a
# benchmark). Classes register themselves with the class registry from static
# initialisers, so a program takes every object file of the program's own
# libraries it depends on: otherwise the linker would drop a class that is only
# ever created by name while a configuration file is read.
function(cv_link target scope)
  target_link_libraries(${target} ${scope} ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} APPEND PROPERTY CV_DEPS ${ARGN})
    return()
  endif()
  set(pending ${ARGN})
  set(closure)
  while(pending)
    list(POP_FRONT pending dep)
    if(dep MATCHES "^cv_" AND NOT dep IN_LIST closure)
      list(APPEND closure ${dep})
      get_target_property(more ${dep} CV_DEPS)
      if(more)
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
  set(files)
  foreach(dep IN LISTS closure)
    list(APPEND files "$<TARGET_FILE:${dep}>")
  endforeach()
  if(files)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endif()
endfunction()

# cv_glob_sources(<out-var> <dir>...)
# Every .cpp file of the given folders and their subfolders (relative to the calling
# folder), so a source dropped into a new subfolder joins its library.
function(cv_glob_sources out)
  set(found)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND found ${dir_sources})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# cv_library(<name> DIRS <dir>... [DEPS <target>...] [EXCLUDE <file name>...])
# One static library from every .cpp file of the given folders.
function(cv_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  cv_glob_sources(sources ${ARG_DIRS})
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(NOT sources)
    # A folder group with no sources yet still gets its library, so the link graph
    # is fixed from the start and later sources only have to be dropped in.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  cv_link(${name} PUBLIC ${ARG_DEPS})
endfunction()

# cv_test(<name> DIRS <dir>... DEPS <target>... [PLATFORM <platform>] [SUITES] [LAUNCHER <program>])
# One GoogleTest executable from every *_test.cpp of the given folders; each test
# case is registered with CTest and runs headless: on the offscreen platform, or on
# the one PLATFORM names (the offscreen platform with a screen of its own). With
# SUITES each test suite's cases run in one process, in groups (a sweep's parts each
# alone), each group one CTest test named after its suite: a process's own start
# takes longer than most cases (cmake/GTestSuites.cmake). With LAUNCHER (and SUITES)
# each test runs through that program (the X server of tests/xwindows/under-x).
function(cv_test name)
  cmake_parse_arguments(ARG "SUITES" "PLATFORM;LAUNCHER" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  cv_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  cv_link(${name} PRIVATE ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE cv_testsupport GTest::gtest GTest::gmock)
  # A sanitizer build runs several times slower: the hostile-file sweeps take minutes
  # there, more on a loaded machine.
  set(timeout 300)
  if(CORVANTA_SANITIZE)
    set(timeout 1200)
  endif()
  if(ARG_SUITES)
    # The suites are asked of the executable as CTest starts, as gtest_discover_tests
    # does (PRE_TEST), and again whenever the executable or this registration changed.
    set(exe "$<TARGET_FILE:${name}>")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
    set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${suites_file}]==] OR [==[${exe}]==] IS_NEWER_THAN [==[${suites_file}]==]
     OR [==[${include_file}]==] IS_NEWER_THAN [==[${suites_file}]==]
     OR [==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==] IS_NEWER_THAN [==[${suites_file}]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
    cv_write_suite_tests(EXECUTABLE [==[${exe}]==] OUTPUT [==[${suites_file}]==]
                         ENVIRONMENT [==[QT_QPA_PLATFORM=${ARG_PLATFORM}]==] TIMEOUT ${timeout}
                         LAUNCHER [==[${ARG_LAUNCHER}]==])
  endif()
  include([==[${suites_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # The test entry sets the tests' environment itself (tests/support/test_main.cpp):
    # a list of variables here would reach the tests cut to its first entry.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}" TIMEOUT ${timeout})
endfunction()

# The layer order (cmake/layers.txt): for each folder its library and the folders it
# may include. Read once; cv_layer_library links each library to exactly the
# libraries of the folders its line names.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt cv_layer_lines)
foreach(line IN LISTS cv_layer_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  list(LENGTH words count)
  if(count LESS 2)
    continue()
  endif()
  list(POP_FRONT words folder library)
  set_property(GLOBAL PROPERTY CV_LAYER_LIBRARY_${folder} ${library})
  set_property(GLOBAL PROPERTY CV_LAYER_USES_${folder} ${words})
endforeach()

# cv_layer_libraries(<out-var> <folder>): the libraries the folder's line allows.
function(cv_layer_libraries out folder)
  get_property(known GLOBAL PROPERTY CV_LAYER_LIBRARY_${folder} SET)
  if(NOT known)
    message(FATAL_ERROR "cmake/layers.txt has no line for ${folder}")
  endif()
  get_property(uses GLOBAL PROPERTY CV_LAYER_USES_${folder})
  set(libraries)
  foreach(used IN LISTS uses)
    get_property(library GLOBAL PROPERTY CV_LAYER_LIBRARY_${used})
    if(NOT library STREQUAL "-")
      list(APPEND libraries ${library})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# cv_layer_library(<folder> DIRS <dir>... [OUTSIDE <target>...])
# The folder's library (named in cmake/layers.txt) from every .cpp of the given
# folders, linked to the libraries its line allows and to outside libraries (Qt).
function(cv_layer_library folder)
  cmake_parse_arguments(ARG "" "" "DIRS;OUTSIDE" ${ARGN})
  get_property(library GLOBAL PROPERTY CV_LAYER_LIBRARY_${folder})
  cv_layer_libraries(deps ${folder})
  cv_library(${library} DIRS ${ARG_DIRS} DEPS ${deps} ${ARG_OUTSIDE})
endfunction()
