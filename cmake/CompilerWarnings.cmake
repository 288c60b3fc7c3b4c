# One interface target that carries the project's warning flags, linked by every target.
add_library(morvick_warnings INTERFACE)
if(MSVC)
  target_compile_options(morvick_warnings INTERFACE /W4 /permissive-)
  if(MORVICK_WARNINGS_AS_ERRORS)
    target_compile_options(morvick_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(morvick_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference -Wformat=2
    -Wimplicit-fallthrough)
  if(MORVICK_WARNINGS_AS_ERRORS)
    target_compile_options(morvick_warnings INTERFACE -Werror)
  endif()
endif()
