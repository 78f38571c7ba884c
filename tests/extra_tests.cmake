# Tests that are not GoogleTest binaries.
#
# Packaging: the manual page and the install rules (cmake/install.cmake).
# These are packaging tests only; tests of other kinds that do not fit a
# layer's test binary belong in a section of their own below.

add_test(NAME Packaging.ManPageFormatsCleanly
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_page_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(Packaging.ManPageFormatsCleanly PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 60)

add_test(NAME Packaging.InstallPutsProgramAndManPage
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_test.sh
    ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(Packaging.InstallPutsProgramAndManPage PROPERTIES TIMEOUT 120)
