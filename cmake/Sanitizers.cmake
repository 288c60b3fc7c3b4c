# Instrumented builds, each for a build folder of its own.
#
# MORVICK_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target, halting on
# the first report, for a second run of the tests.
# MORVICK_FUZZ: the same with clang's libFuzzer coverage, and the fuzz targets of fuzz/.
option(MORVICK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MORVICK_FUZZ "Build the libFuzzer targets (clang only), instrumented as MORVICK_SANITIZE" OFF)

if(MORVICK_SANITIZE OR MORVICK_FUZZ)
  set(morvick_sanitizers address,undefined)
  if(MORVICK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "MORVICK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(morvick_sanitizers fuzzer-no-link,${morvick_sanitizers})
  endif()
  add_compile_options(-fsanitize=${morvick_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
