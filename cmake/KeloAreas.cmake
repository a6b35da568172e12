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
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300)
endfunction()

# Test programs compile with lighter debug information (line tables, enough
# for a backtrace) and with the test framework and the standard headers every
# test file includes precompiled. Called once at the end of the top-level
# file, it finds them all by name: <name>_tests, <name>_replay.
function(kelo_tune_test_programs)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "EXECUTABLE" OR NOT target MATCHES "_(tests|replay)$")
        continue()
      endif()
      target_compile_options(${target} PRIVATE -g1)
      if(target MATCHES "_tests$")
        target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
          <algorithm> <cmath> <cstdint> <cstring> <filesystem> <functional> <map>
          <memory> <string> <vector>)
      endif()
    endforeach()
  endwhile()
endfunction()
