# Tests that are not GoogleTest binaries.
#
# Packaging: the manual page, the install rules (cmake/install.cmake), the
# README's first command on a machine without GoogleTest and the recipes.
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

# The fresh build of the first command takes the options of this one, so
# that it can reuse this build's object files.
set(DICTUMIX_BUILD_OPTIONS
  -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
  -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
  -DDICTUMIX_WERROR=${DICTUMIX_WERROR}
  -DDICTUMIX_SANITIZE=${DICTUMIX_SANITIZE}
  -DDICTUMIX_STATIC=${DICTUMIX_STATIC})
if(CMAKE_C_COMPILER)
  list(APPEND DICTUMIX_BUILD_OPTIONS -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_C_FLAGS=${CMAKE_C_FLAGS})
endif()
add_test(NAME Packaging.FirstCommandNeedsNoGoogleTest
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/first_command_test.sh
    ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${DICTUMIX_BUILD_OPTIONS})
set_tests_properties(Packaging.FirstCommandNeedsNoGoogleTest PROPERTIES TIMEOUT 300)

# The recipes of recipes/, each run as the system runs it on a set-up in a
# scratch directory (a recipe whose tool is missing here is skipped).
foreach(recipe profile per-user motd units cron)
  add_test(NAME Packaging.Recipe.${recipe}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/recipes_test.sh ${recipe} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(Packaging.Recipe.${recipe} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()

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
