# Helpers shared by the deliverables' CMakeLists.

# Collects the sources of a deliverable: every .cpp below the given folders,
# except those in tests/ folders.
function(kelo_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "/tests/")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Sets a test's time limit in seconds, KELO_SANITIZER_SLOWDOWN times as long
# in the sanitizer builds (make asan, make tsan), which run the programs
# several times slower.
function(kelo_test_timeout test seconds)
  if(KELO_SANITIZED)
    math(EXPR seconds "${seconds} * ${KELO_SANITIZER_SLOWDOWN}")
  endif()
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  kelo_test_harness_environment(${test} ${seconds})
endfunction()

# Registers a test program with ctest as a few shards of its cases, each shard
# one run of the program. A process per case cost more than most cases: the
# suite spent over half its time starting programs. The shards, one for about
# every four test sources, let ctest spread a program over the cores. Run one
# case by hand with `bin/<program> --gtest_filter=Suite.Case`.
function(kelo_add_sharded_gtest target sources)
  list(LENGTH sources count)
  math(EXPR shards "(${count} + 3) / 4")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${target})
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      set(test ${target}_${number}of${shards})
    endif()
    add_test(NAME ${test} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    kelo_test_timeout(${test} 300)
  endforeach()
endfunction()

# One test program per area: every .cpp in <area>/tests becomes <name>_tests,
# linked against the given libraries and registered with ctest.
function(kelo_area_tests name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_tests PRIVATE
    KELO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/data")
  kelo_add_sharded_gtest(${name}_tests "${sources}")
endfunction()

# The tests' own time budgets and waits stretch by the same figure as their
# limits (kernel/foundation/tests/sanitized_build.h).
function(kelo_pass_sanitizer_slowdown target)
  target_compile_definitions(${target} PRIVATE KELO_SANITIZER_SLOWDOWN=${KELO_SANITIZER_SLOWDOWN})
endfunction()

# Test programs compile without optimisation and with lighter debug
# information (line tables, enough for a backtrace), and with the test
# framework and the standard headers every test file includes precompiled.
# Their code is mostly the test framework's macros and calls into the
# libraries, which keep their optimisation: optimising it cost a third of the
# tests' compile time, over a quarter of a first build, and made the slowest
# test programs only about a sixth faster. Called once at the end of the top-level
# file, it finds them all by name: <name>_tests, <name>_replay. The test
# programs also link the test harness (cmake/KeloTestHarness.cmake).
# Then every target's precompiled header is shared with the targets that
# agree with it (kelo_share_precompiled_headers).
function(kelo_tune_test_programs)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(all_targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all_targets ${targets})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "EXECUTABLE" OR NOT target MATCHES "_(tests|replay)$")
        continue()
      endif()
      kelo_pass_sanitizer_slowdown(${target})
      target_compile_options(${target} PRIVATE -O0 -g1)
      if(target MATCHES "_tests$")
        target_link_libraries(${target} PRIVATE kelo_test_harness)
        target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
          <algorithm> <cmath> <cstdint> <cstring> <filesystem> <functional> <map>
          <memory> <string> <vector>)
      endif()
    endforeach()
  endwhile()
  kelo_share_precompiled_headers("${all_targets}")
endfunction()

# Targets whose header list, kind of code (position-independent library or
# executable), options and outside libraries agree share one precompiled
# header instead of compiling the same one again, which the build did about
# fifty times. GCC takes a precompiled header only where every macro defined on the
# command line has the value it had when the header was compiled, so each
# group's header is compiled by a small host target that defines nothing of
# the project's own (a test data folder or an export macro defined in the
# user but not in the host does not disturb it).
function(kelo_share_precompiled_headers targets)
  set(hosts 0)
  foreach(target IN LISTS targets)
    get_target_property(headers ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT headers OR reused)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(kind EXECUTABLE)
    elseif(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      set(kind SHARED)
    else()
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(definitions)
      list(FILTER definitions INCLUDE REGEX "^(_|WX)")
    endif()
    # Outside libraries and interface targets bring definitions of their own
    # (-pthread's _REENTRANT, _FILE_OFFSET_BITS): the host links the same.
    get_target_property(libraries ${target} LINK_LIBRARIES)
    set(outside)
    foreach(library IN LISTS libraries)
      if(TARGET ${library})
        get_target_property(imported ${library} IMPORTED)
        get_target_property(library_type ${library} TYPE)
        if(imported OR library_type STREQUAL "INTERFACE_LIBRARY")
          list(APPEND outside ${library})
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES outside)
    list(SORT outside)
    string(MD5 key "${kind};${headers};${options};${definitions};${outside}")
    if(NOT DEFINED host_${key})
      math(EXPR hosts "${hosts} + 1")
      set(host kelo_pch_host_${hosts})
      set(host_${key} ${host})
      set(source ${CMAKE_BINARY_DIR}/kelo_pch_host.cpp)
      if(NOT EXISTS ${source})
        file(WRITE ${source} "// Compiles a shared precompiled header.\nint main() { return 0; }\n")
      endif()
      if(kind STREQUAL "EXECUTABLE")
        add_executable(${host} EXCLUDE_FROM_ALL ${source})
      else()
        add_library(${host} SHARED EXCLUDE_FROM_ALL ${source})
        set_target_properties(${host} PROPERTIES DEFINE_SYMBOL "")
      endif()
      set_target_properties(${host} PROPERTIES UNITY_BUILD OFF)
      target_precompile_headers(${host} PRIVATE ${headers})
      if(options)
        target_compile_options(${host} PRIVATE ${options})
      endif()
      # A sanitizer's compile options need its link options too.
      get_target_property(link_options ${target} LINK_OPTIONS)
      if(link_options)
        target_link_options(${host} PRIVATE ${link_options})
      endif()
      if(definitions)
        target_compile_definitions(${host} PRIVATE ${definitions})
      endif()
      target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR})
      if(outside)
        target_link_libraries(${host} PRIVATE ${outside})
      endif()
    endif()
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS)
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${host_${key}})
  endforeach()
endfunction()
