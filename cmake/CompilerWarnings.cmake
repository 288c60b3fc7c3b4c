# One interface target that carries the project's warning flags, linked by every target of src/,
# tests/, bench/ and fuzz/.
add_library(morvick_warnings INTERFACE)
if(MSVC)
  target_compile_options(morvick_warnings INTERFACE /W4 /permissive-)
  if(MORVICK_WARNINGS_AS_ERRORS)
    target_compile_options(morvick_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(morvick_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
    -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference -Wdouble-promotion
    -Wformat=2 -Wimplicit-fallthrough)
  # What GCC alone tells: a condition or a branch written twice, a logical operator that should
  # be a bitwise one, indentation that belies the braces, a cast to the type it already has.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(morvick_warnings INTERFACE
      -Wmisleading-indentation -Wduplicated-cond -Wduplicated-branches -Wlogical-op
      -Wuseless-cast)
  endif()
  if(MORVICK_WARNINGS_AS_ERRORS)
    target_compile_options(morvick_warnings INTERFACE -Werror)
  endif()
endif()
