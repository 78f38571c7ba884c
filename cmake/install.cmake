# Installation and packaging.
#
# `cmake --install <build> [--prefix <dir>]` puts dictumix and dictumix-quotes
# in bin/, their manual pages in share/man/man1/ and the copyright file, the
# changelog, the example set-up and the recipes in share/doc/dictumix/
# (GNUInstallDirs);
# `cpack -G DEB` in the build directory makes dictumix_<version>_<arch>.deb
# from the same rules. Debian's policy wants programs linked against the C
# library: configure the package's build with -DDICTUMIX_STATIC=OFF.

include(GNUInstallDirs)

install(TARGETS dictumix dictumix-quotes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages go in compressed, as Debian wants them: gzip -9n leaves
# no name or time stamp in the file, so the same page always gives the same
# bytes. Without gzip a page is installed as it is.
find_program(DICTUMIX_GZIP gzip)
# dictumix_compressed(SOURCE DESTINATION): installs SOURCE into DESTINATION,
# compressed when gzip is there.
function(dictumix_compressed source destination)
  get_filename_component(name ${source} NAME)
  if(DICTUMIX_GZIP)
    set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
    add_custom_command(
      OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      COMMAND ${DICTUMIX_GZIP} -9nf ${copy}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    string(MAKE_C_IDENTIFIER ${name} target)
    add_custom_target(dictumix_compress_${target} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()
dictumix_compressed(${CMAKE_SOURCE_DIR}/man/dictumix.1 ${CMAKE_INSTALL_MANDIR}/man1)
dictumix_compressed(${CMAKE_SOURCE_DIR}/man/dictumix-quotes.1 ${CMAKE_INSTALL_MANDIR}/man1)

# The maintainer named in the package and its changelog.
set(DICTUMIX_PACKAGE_MAINTAINER "Dictumix maintainers <maintainers@dictumix.invalid>"
  CACHE STRING "Maintainer named in the package and its changelog: Name <address>")

# The licence, as the package's copyright file (the machine-readable form,
# with the licence's text below its name), and the changelog.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE DICTUMIX_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${DICTUMIX_LICENSE}")
set(DICTUMIX_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" DICTUMIX_LICENSE_TEXT "${DICTUMIX_LICENSE}")
string(REGEX REPLACE "\n+$" "" DICTUMIX_LICENSE_TEXT "${DICTUMIX_LICENSE_TEXT}")
string(REPLACE "\n\n" "\n.\n" DICTUMIX_LICENSE_TEXT "${DICTUMIX_LICENSE_TEXT}")
string(REPLACE "\n" "\n " DICTUMIX_LICENSE_TEXT "${DICTUMIX_LICENSE_TEXT}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dictumix

Files: *
Copyright: ${DICTUMIX_COPYRIGHT_HOLDERS}
License: Expat
 ${DICTUMIX_LICENSE_TEXT}
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(DICTUMIX_CHANGELOG_DATE "Thu, 24 Dec 2026 12:00:00 +0000")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/made/changelog @ONLY)
dictumix_compressed(${CMAKE_BINARY_DIR}/packaging/made/changelog ${CMAKE_INSTALL_DOCDIR})

# The example set-up, ready to copy into a directory and run.
install(FILES
  ${CMAKE_SOURCE_DIR}/examples/dictumix.cfg
  ${CMAKE_SOURCE_DIR}/examples/quotes.txt
  ${CMAKE_SOURCE_DIR}/examples/quote1.num
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The recipes beside it, to copy into /etc: a quotation at each interactive
# logon, in the message of the day, and a daily refresh for a BBS by
# systemd or by cron.
install(FILES ${CMAKE_SOURCE_DIR}/recipes/profile.d/dictumix.sh DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/profile.d)
install(FILES ${CMAKE_SOURCE_DIR}/recipes/update-motd.d/50-dictumix
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/update-motd.d)
install(FILES ${CMAKE_SOURCE_DIR}/recipes/cron.d/dictumix DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cron.d)
install(FILES ${CMAKE_SOURCE_DIR}/recipes/dictumix.service ${CMAKE_SOURCE_DIR}/recipes/dictumix.timer
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.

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
message and that number as the exit status.
.
dictumix-quotes makes a ready set-up (shared by a group's members, if
wanted), makes quote files from UTF-8 text (fortune format or one
quotation per line), exports them again for editing, checks a set-up for
every problem that would make a run fail or cut a quotation, and shows a
record without changing any file. Recipes for logon scripts, the message
of the day, systemd and cron are in /usr/share/doc/dictumix/examples.")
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
