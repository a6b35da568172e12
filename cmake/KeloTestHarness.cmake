# The harness every test program links (kelo_tune_test_programs): it names the
# case a failing program was in, whatever stopped it, and writes the skipped
# cases with their reasons to Testing/Skipped/<test> in the build folder, which
# `make check` lists at its end (kernel/foundation/tests/harness/).
set(KELO_SKIP_RECORDS ${CMAKE_BINARY_DIR}/Testing/Skipped)
add_library(kelo_test_harness OBJECT ${PROJECT_SOURCE_DIR}/kernel/foundation/tests/harness/case_reporter.cpp)
target_link_libraries(kelo_test_harness PRIVATE GTest::gtest)

# What the harness needs to know of a test: its time limit and where its skip
# record goes; and the folder of its own where it keeps the pictures it takes
# for review (kernel/foundation/tests/screenshot_folder.h), so that tests
# running side by side never write the same file. Called by
# kelo_test_timeout, after the test's own environment.
function(kelo_test_harness_environment test seconds)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    KELO_TEST_TIME_LIMIT=${seconds} KELO_TEST_SKIP_RECORD=${KELO_SKIP_RECORDS}/${test}
    KELO_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots/${test})
endfunction()
