# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE).
#
# A statically linked program needs no library at run time: the package
# depends on nothing, but Debian refuses it, so cpack warns. Otherwise the program links the C++ run-time in, so its
# only run-time dependency is the C library. dpkg-shlibdeps works that out
# when it is there; otherwise Depends names libc6 at the newest symbol
# version the binary needs.

if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CPACK_DICTUMIX_BINARY_NOTE})
  find_program(DICTUMIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DICTUMIX_PACKAGED_STATIC)
    message(WARNING "The programs are linked statically, which Debian's policy refuses "
      "(lintian: statically-linked-binary). Make the package from a build configured "
      "with -DDICTUMIX_STATIC=OFF.")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  elseif(DICTUMIX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    file(STRINGS ${DICTUMIX_PACKAGED_BINARY} glibc_versions
      REGEX "^GLIBC_[0-9]+(\\.[0-9]+)+$")
    set(newest "")
    foreach(entry IN LISTS glibc_versions)
      string(REPLACE "GLIBC_" "" version ${entry})
      if(newest STREQUAL "" OR version VERSION_GREATER newest)
        set(newest ${version})
      endif()
    endforeach()
    if(newest STREQUAL "")
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
    else()
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
    endif()
  endif()
endif()
