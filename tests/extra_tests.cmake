# Tests that are not GoogleTest binaries.
#
# Packaging: the manual page and the install rules (cmake/install.cmake).
# Tests of other kinds that do not fit a layer's test binary have sections
# of their own below.

add_test(NAME Packaging.ManPageFormatsCleanly
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_page_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(Packaging.ManPageFormatsCleanly PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 60)

add_test(NAME Packaging.InstallPutsProgramAndManPage
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_test.sh
    ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(Packaging.InstallPutsProgramAndManPage PROPERTIES TIMEOUT 120)

# ---------------------------------------------------------------------------
# Fuzz corpus replay: every seed input of tests/fuzz_corpus/<target> runs
# once through the checks of its fuzz target (fuzz/<target>.cc), built
# without libFuzzer. The fuzzing itself is .ci/fuzz.sh (cmake/fuzz.cmake).
# The targets are listed in cmake/fuzz.cmake.
add_library(dictumix_fuzz_replay STATIC
  ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cc
  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cc
)
target_link_libraries(dictumix_fuzz_replay PUBLIC dictumix_core)
foreach(fuzz_target IN LISTS DICTUMIX_FUZZ_TARGETS)
  add_executable(${fuzz_target}_replay ${CMAKE_SOURCE_DIR}/fuzz/${fuzz_target}.cc)
  target_link_libraries(${fuzz_target}_replay PRIVATE dictumix_fuzz_replay)
  add_test(NAME FuzzCorpus.${fuzz_target}
    COMMAND ${fuzz_target}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz_corpus/${fuzz_target})
  set_tests_properties(FuzzCorpus.${fuzz_target} PROPERTIES TIMEOUT 60)
endforeach()

# ---------------------------------------------------------------------------
# Layers: every #include of driver/, inputs/, render/ and runtime/ points the
# one way down (tests/layering/include_graph.sh).
add_test(NAME Layers.IncludeGraph
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/layering/include_graph.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(Layers.IncludeGraph PROPERTIES TIMEOUT 60)
