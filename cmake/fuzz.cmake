# libFuzzer targets for the handling of hostile input (fuzz/*_fuzzer.cc).
#
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DDICTUMIX_FUZZ=ON -DDICTUMIX_TESTS=OFF
#   cmake --build build-fuzz --target dictumix_fuzzers
#   build-fuzz/fuzz/line_reader_fuzzer -max_len=65536 tests/fuzz_corpus/line_reader_fuzzer
#
# .ci/fuzz.sh does all of this with a time limit per target.

option(DICTUMIX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# The fuzz targets, fuzz/<target>.cc each, one per line. The tests replay the
# seed corpus of each (tests/fuzz_corpus/<target>) without libFuzzer.
set(DICTUMIX_FUZZ_TARGETS
  field_splitter_fuzzer
  line_reader_fuzzer
  number_reader_fuzzer
  whole_run_fuzzer
)

if(DICTUMIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DICTUMIX_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()

  set(DICTUMIX_FUZZ_SANITIZERS address,undefined)
  set(DICTUMIX_FUZZ_COMMON_FLAGS -fno-omit-frame-pointer -fno-sanitize-recover=all -g)

  # The program's code, instrumented for coverage and the sanitizers. The
  # core library of the root is built without them, so the fuzz targets get
  # a library of their own from the same sources.
  add_library(dictumix_fuzz_core STATIC ${DICTUMIX_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cc)
  target_include_directories(dictumix_fuzz_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(dictumix_fuzz_core PUBLIC
    -fsanitize=fuzzer-no-link,${DICTUMIX_FUZZ_SANITIZERS} ${DICTUMIX_FUZZ_COMMON_FLAGS})

  add_custom_target(dictumix_fuzzers)
  foreach(target IN LISTS DICTUMIX_FUZZ_TARGETS)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}.cc)
    target_link_libraries(${target} PRIVATE dictumix_fuzz_core)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,${DICTUMIX_FUZZ_SANITIZERS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,${DICTUMIX_FUZZ_SANITIZERS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(dictumix_fuzzers ${target})
  endforeach()
endif()
