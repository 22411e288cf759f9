# SPDX-License-Identifier: GPL-3.0-or-later
# -DQUILLKEY_SANITIZE=ON: every target (programs, libraries, tests) built with the address,
# undefined-behaviour and leak sanitizers. Any undefined behaviour stops the program, so a
# report cannot scroll past unnoticed in a passing test run.
option(QUILLKEY_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer" OFF)
if(QUILLKEY_SANITIZE)
  set(QK_SANITIZE_FLAGS -fsanitize=address,undefined,leak -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${QK_SANITIZE_FLAGS})
  add_link_options(${QK_SANITIZE_FLAGS})
  # GCC's flow warnings see the instrumented code and report bounds it cannot prove there;
  # they stay warnings in this build (the plain build keeps them errors).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QUILLKEY_WARNINGS -Wno-error=stringop-truncation -Wno-error=stringop-overflow
         -Wno-error=array-bounds -Wno-error=maybe-uninitialized -Wno-error=restrict)
  endif()
endif()
