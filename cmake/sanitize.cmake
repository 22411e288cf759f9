# -DQUILLKEY_SANITIZE=ON: every target (programs, libraries, tests) built with the address,
# undefined-behaviour and leak sanitizers. Any undefined behaviour stops the program, so a
# report cannot scroll past unnoticed in a passing test run.
option(QUILLKEY_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer" OFF)
if(QUILLKEY_SANITIZE)
  set(QK_SANITIZE_FLAGS -fsanitize=address,undefined,leak -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${QK_SANITIZE_FLAGS})
  add_link_options(${QK_SANITIZE_FLAGS})
endif()
