# Builds that look for memory errors, leaks and undefined behaviour (presets asan and fuzz).
option(AVELIN_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(AVELIN_FUZZ "Also build the libFuzzer targets of tests/fuzz (clang only)" OFF)

if(AVELIN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "AVELIN_FUZZ needs clang: libFuzzer comes with it")
endif()

if(AVELIN_SANITIZE OR AVELIN_FUZZ)
    # No recovery: a test that hits undefined behaviour fails instead of printing and passing.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(AVELIN_FUZZ)
    # Coverage in every library the targets call, so that libFuzzer sees into them;
    # only the targets themselves link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
