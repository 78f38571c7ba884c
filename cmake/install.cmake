# Installation and packaging.
#
# `cmake --install <build> [--prefix <dir>]` puts the program in bin/ and its
# manual page in share/man/man1/ (GNUInstallDirs); `cpack -G DEB` in the
# build directory makes dictumix_<version>_<arch>.deb from the same rules.

include(GNUInstallDirs)

install(TARGETS dictumix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page goes in compressed, as Debian wants it: gzip -9n leaves no
# name or time stamp in the file, so the same page always gives the same
# bytes. Without gzip the page is installed as it is.
set(DICTUMIX_MAN_SOURCE ${CMAKE_SOURCE_DIR}/man/dictumix.1)
find_program(DICTUMIX_GZIP gzip)
if(DICTUMIX_GZIP)
  set(DICTUMIX_MAN_COPY ${CMAKE_BINARY_DIR}/man/dictumix.1)
  set(DICTUMIX_MAN_PAGE ${DICTUMIX_MAN_COPY}.gz)
  add_custom_command(
    OUTPUT ${DICTUMIX_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${DICTUMIX_MAN_SOURCE} ${DICTUMIX_MAN_COPY}
    COMMAND ${DICTUMIX_GZIP} -9nf ${DICTUMIX_MAN_COPY}
    DEPENDS ${DICTUMIX_MAN_SOURCE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(dictumix_man_page ALL DEPENDS ${DICTUMIX_MAN_PAGE})
else()
  set(DICTUMIX_MAN_PAGE ${DICTUMIX_MAN_SOURCE})
endif()
install(FILES ${DICTUMIX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The example set-up, ready to copy into a directory and run.
install(FILES
  ${CMAKE_SOURCE_DIR}/examples/dictumix.cfg
  ${CMAKE_SOURCE_DIR}/examples/quotes.txt
  ${CMAKE_SOURCE_DIR}/examples/quote1.num
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(DICTUMIX_PACKAGE_MAINTAINER "Dictumix maintainers <maintainers@dictumix.invalid>"
  CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME dictumix)
set(CPACK_PACKAGE_VENDOR "Dictumix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DICTUMIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "framed quotation of the day for terminals and ANSI screens")
set(CPACK_PACKAGE_DESCRIPTION
"Dictumix shows the next quotation of a quote file on every run, framed
and coloured, 79 columns wide. One run draws the screen three ways: on
the terminal, into an ANSI file (colours as escape sequences, code page
437 text) and into a plain file. The rotation counter is kept in the file
quote1.num of the current directory, so logon scripts and cron jobs get a
different quotation each time. Bad input ends the run with a numbered
message and that number as the exit status.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DICTUMIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is settled when the package is made (cmake/package_config.cmake),
# from the binary that goes into it; this file tells that script where the
# binary is and whether it is linked statically (DICTUMIX_STATIC_PROGRAM,
# set with the program's link options).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_config.cmake)
set(CPACK_DICTUMIX_BINARY_NOTE ${CMAKE_BINARY_DIR}/dictumix_binary.cmake)
if(NOT DEFINED DICTUMIX_STATIC_PROGRAM)
  set(DICTUMIX_STATIC_PROGRAM OFF)
endif()
file(GENERATE OUTPUT ${CPACK_DICTUMIX_BINARY_NOTE}
  CONTENT "set(DICTUMIX_PACKAGED_BINARY \"$<TARGET_FILE:dictumix>\")
set(DICTUMIX_PACKAGED_STATIC ${DICTUMIX_STATIC_PROGRAM})\n")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/fuzz-corpus-[^/]*/")

include(CPack)
