# Each layer folder of src/ is one library. Its headers are reached only through the library:
# they are linked into an include folder of the library's own, so a source that includes a
# layer it does not link (an arrow back up) fails to compile rather than linking by luck.
#
# morvick_add_layer(<target> [INTERFACE] SOURCES <files relative to the folder>...)
function(morvick_add_layer target)
  cmake_parse_arguments(ARG "INTERFACE" "" "SOURCES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_root ${CMAKE_BINARY_DIR}/layers/${target})
  # A header taken off the list must not stay reachable from an earlier configure.
  file(REMOVE_RECURSE ${include_root})
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "\\.h$")
      set(link ${include_root}/${folder}/${source})
      get_filename_component(subfolder ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${subfolder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${link} SYMBOLIC COPY_ON_ERROR)
      if(NOT IS_SYMLINK ${link})
        # Where the system gives no symbolic links, a copy, made again whenever the header changes.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
      endif()
    endif()
  endforeach()
  if(ARG_INTERFACE)
    add_library(${target} INTERFACE ${ARG_SOURCES})
    target_include_directories(${target} INTERFACE ${include_root})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PRIVATE morvick_warnings)
  endif()
endfunction()
