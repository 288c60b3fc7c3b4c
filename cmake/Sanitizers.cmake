# Instrumented builds, each for a build folder of its own.
#
# MORVICK_SANITIZE: "address" (or ON) for AddressSanitizer and UndefinedBehaviorSanitizer on
# every target, halting on the first report, for a second run of the tests; "thread" for
# ThreadSanitizer, for the tests of the code that runs on several threads.
# MORVICK_FUZZ: AddressSanitizer and UndefinedBehaviorSanitizer with clang's libFuzzer coverage,
# and the fuzz targets of fuzz/.
set(MORVICK_SANITIZE OFF CACHE STRING "Instrument every target: OFF, address (ON) or thread")
set_property(CACHE MORVICK_SANITIZE PROPERTY STRINGS OFF address thread)
option(MORVICK_FUZZ "Build the libFuzzer targets (clang only), instrumented as MORVICK_SANITIZE" OFF)

string(TOLOWER "${MORVICK_SANITIZE}" morvick_sanitize)
if(morvick_sanitize STREQUAL "thread")
  if(MORVICK_FUZZ)
    message(FATAL_ERROR "MORVICK_FUZZ goes with AddressSanitizer, not MORVICK_SANITIZE=thread")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(MORVICK_FUZZ OR morvick_sanitize MATCHES "^(address|on|yes|true|1)$")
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
elseif(NOT morvick_sanitize MATCHES "^(off|no|false|0|)$")
  message(FATAL_ERROR "MORVICK_SANITIZE is OFF, address or thread, not ${MORVICK_SANITIZE}")
endif()
