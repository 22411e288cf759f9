# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags for the programs the package is made of: what dpkg-buildflags gives
# with every hardening feature on (fortified functions, the stack protector, relro and now)
# plus position-independent executables. Only the hardening flags are taken: the build type
# keeps its own optimisation and debug flags. Optimised builds only (fortification needs the
# optimiser); not with the sanitizers or the fuzz targets, which bring their own checks.
option(QUILLKEY_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(QK_DPKG_BUILDFLAGS dpkg-buildflags)
if(QUILLKEY_HARDENING AND QK_DPKG_BUILDFLAGS AND NOT QUILLKEY_SANITIZE AND NOT QUILLKEY_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(QK_HARDENING_COMPILE)
  set(QK_HARDENING_LINK)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${QK_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      continue()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-Wl,-z,")
        list(APPEND QK_HARDENING_LINK ${flag})
      elseif(flag MATCHES "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security)")
        list(APPEND QK_HARDENING_COMPILE ${flag})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES QK_HARDENING_COMPILE)
  # Fortification is redefined, never stacked on a level the compiler already sets.
  if("-D_FORTIFY_SOURCE=2" IN_LIST QK_HARDENING_COMPILE)
    list(PREPEND QK_HARDENING_COMPILE -U_FORTIFY_SOURCE)
  endif()
  add_compile_options(${QK_HARDENING_COMPILE})
  add_link_options(${QK_HARDENING_LINK})
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  message(STATUS "Hardening: ${QK_HARDENING_COMPILE} ${QK_HARDENING_LINK} -fPIE -pie")
endif()
