# Fuzz targets. Every reader of outside bytes has one entry point,
#   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
# in <area>/tests/fuzz/<name>.cpp, and a seed corpus in <area>/tests/fuzz/corpus/<name>/
# (reproducers of fixed faults go in the same folder).
#
# Normal build: <name>_replay links the target with fuzz_replay_main.cpp; ctest
# runs it as fuzz_<name> over the corpus, then a short seeded mutation run.
# KELO_FUZZ=ON (clang, see `make fuzz`): <name>_fuzzer is a libFuzzer program.
option(KELO_FUZZ "Build libFuzzer programs (clang only)" OFF)
set(KELO_FUZZ_MUTATIONS 2000 CACHE STRING "Seeded mutations per corpus replay in make check")
add_custom_target(fuzzers)

# kelo_fuzz_target(<name> <source> [LIBS <lib>...] [CORPUS <dir>])
# The corpus defaults to corpus/<name> beside the source.
function(kelo_fuzz_target name source)
  cmake_parse_arguments(F "" "CORPUS" "LIBS" ${ARGN})
  get_filename_component(src "${source}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(src_dir "${src}" DIRECTORY)
  if(NOT F_CORPUS)
    set(F_CORPUS "${src_dir}/corpus/${name}")
  endif()
  get_filename_component(corpus "${F_CORPUS}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(KELO_FUZZ)
    add_executable(${name}_fuzzer ${src})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    set(exe ${name}_fuzzer)
    add_dependencies(fuzzers ${name}_fuzzer)
    set_property(GLOBAL APPEND PROPERTY KELO_FUZZ_LIST "${name}_fuzzer|${corpus}")
  else()
    # The replay driver is compiled once for all targets.
    if(NOT TARGET kelo_fuzz_replay_main)
      add_library(kelo_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    endif()
    add_executable(${name}_replay ${src} $<TARGET_OBJECTS:kelo_fuzz_replay_main>)
    set(exe ${name}_replay)
    add_test(NAME fuzz_${name}
             COMMAND ${name}_replay --mutations=${KELO_FUZZ_MUTATIONS} ${corpus})
    # Sanitized programs run several times slower: a slow target's seeds
    # alone (layer definitions) pass the normal limit.
    kelo_test_timeout(fuzz_${name} 300)
  endif()
  target_link_libraries(${exe} PRIVATE ${F_LIBS})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${src_dir})
  target_compile_definitions(${exe} PRIVATE KELO_FUZZ_CORPUS_DIR="${corpus}")
endfunction()

# Writes the list "<program>|<corpus>" of every fuzzer for scripts/run-fuzzers.sh.
function(kelo_write_fuzz_list)
  get_property(list GLOBAL PROPERTY KELO_FUZZ_LIST)
  string(REPLACE ";" "\n" text "${list}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${text}\n")
endfunction()
