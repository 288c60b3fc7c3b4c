# The layers of src/, each one library, and the wall between them.
#
# The table below lists every layer once, from the ground up, with the layers it may link; a
# layer may name only layers above it in the table, so the arrows point down. morvick_add_layer
# makes those links itself: a folder's own CMakeLists.txt names its sources and the outside
# libraries it needs, never another layer. Once the whole project is configured, every layer's
# links are read back, and a link to a layer it may not use (a layer above it, beside it, or one
# of the tests' or benchmarks' libraries) fails the configure. WIDGETS marks the layers that may
# link Qt Gui and Qt Widgets; the engine, the system, the store and the pass run without a screen.
#
# A header is reached only through its layer: each layer's headers are linked into an include
# folder of the layer's own, and a layer sees the folders of the layers it links and no others,
# so an include of a layer not linked does not compile. An include by a relative path
# ("../db/Database.h") would find the header beside the source all the same, since a quoted
# include looks in the including file's folder first; every build therefore reads the includes
# of src/, tests/, bench/ and fuzz/ (cmake/CheckIncludes.cmake) before it compiles a layer, and
# fails on any path that climbs with "..". The sources are read again whenever one changes.

# morvick_layer(<target> [LINKS <layers below>...] [WIDGETS])
function(morvick_layer target)
  cmake_parse_arguments(ARG "WIDGETS" "" "LINKS" ${ARGN})
  get_property(declared GLOBAL PROPERTY MORVICK_LAYERS)
  if(target IN_LIST declared)
    message(FATAL_ERROR "cmake/Layers.cmake lists the layer ${target} twice")
  endif()
  set(reach ${ARG_LINKS})
  foreach(link IN LISTS ARG_LINKS)
    if(NOT link IN_LIST declared)
      message(FATAL_ERROR "cmake/Layers.cmake: ${target} may link only layers listed above it, "
                          "and ${link} is not one")
    endif()
    get_property(below GLOBAL PROPERTY MORVICK_LAYER_REACH_${link})
    list(APPEND reach ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL APPEND PROPERTY MORVICK_LAYERS ${target})
  set_property(GLOBAL PROPERTY MORVICK_LAYER_LINKS_${target} ${ARG_LINKS})
  set_property(GLOBAL PROPERTY MORVICK_LAYER_REACH_${target} ${reach})
  set_property(GLOBAL PROPERTY MORVICK_LAYER_WIDGETS_${target} ${ARG_WIDGETS})
endfunction()

morvick_layer(morvick_platform)
morvick_layer(morvick_db LINKS morvick_platform)
morvick_layer(morvick_system LINKS morvick_platform)
morvick_layer(morvick_forms LINKS morvick_system WIDGETS)
morvick_layer(morvick_desktop LINKS morvick_forms morvick_system WIDGETS)
morvick_layer(morvick_store LINKS morvick_db morvick_system)
morvick_layer(morvick_watch LINKS morvick_store morvick_db morvick_system)
morvick_layer(morvick_ui LINKS morvick_watch morvick_store morvick_forms morvick_db morvick_system
              WIDGETS)
morvick_layer(morvick_app LINKS morvick_ui morvick_desktop WIDGETS)

# The includes of every source, read before any layer compiles.
file(GLOB_RECURSE morvick_include_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
  ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/*.h ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
set(morvick_include_list ${CMAKE_BINARY_DIR}/layer-includes/sources.txt)
string(REPLACE ";" "\n" morvick_include_lines "${morvick_include_sources}")
file(CONFIGURE OUTPUT ${morvick_include_list} CONTENT "${morvick_include_lines}\n")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layer-includes/checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_LIST=${morvick_include_list} -DROOT=${PROJECT_SOURCE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layer-includes/checked
  DEPENDS ${morvick_include_sources} ${morvick_include_list}
          ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake
  COMMENT "Reading the includes for paths that climb out of their folder"
  VERBATIM)
add_custom_target(morvick_includes DEPENDS ${CMAKE_BINARY_DIR}/layer-includes/checked)

# Each layer folder of src/ is one library, linked to the layers the table gives it.
#
# morvick_add_layer(<target> [INTERFACE] SOURCES <files relative to the folder>...)
function(morvick_add_layer target)
  cmake_parse_arguments(ARG "INTERFACE" "" "SOURCES" ${ARGN})
  get_property(declared GLOBAL PROPERTY MORVICK_LAYERS)
  if(NOT target IN_LIST declared)
    message(FATAL_ERROR "${target} is no layer of cmake/Layers.cmake: list it there first")
  endif()
  get_property(links GLOBAL PROPERTY MORVICK_LAYER_LINKS_${target})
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
    target_link_libraries(${target} INTERFACE ${links})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PUBLIC ${links} PRIVATE morvick_warnings)
  endif()
  add_dependencies(${target} morvick_includes)
endfunction()

# Reads back what every layer links, after the whole project (tests and benchmarks too) is
# configured, and refuses a link that the table does not allow.
function(morvick_check_layers)
  get_property(layers GLOBAL PROPERTY MORVICK_LAYERS)
  set(refused "")
  foreach(layer IN LISTS layers)
    if(NOT TARGET ${layer})
      string(APPEND refused "\n  ${layer} is listed in cmake/Layers.cmake, and no folder makes it")
      continue()
    endif()
    get_property(reach GLOBAL PROPERTY MORVICK_LAYER_REACH_${layer})
    get_property(widgets GLOBAL PROPERTY MORVICK_LAYER_WIDGETS_${layer})
    get_target_property(type ${layer} TYPE)
    get_target_property(linked ${layer} INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${layer} LINK_LIBRARIES)
      list(APPEND linked ${own})
    endif()
    # Generator expressions ($<LINK_ONLY:...>) are read through: every target they name counts.
    string(REGEX MATCHALL "morvick_[A-Za-z0-9_]+|Qt6?::(Widgets|Gui)" named "${linked}")
    list(REMOVE_DUPLICATES named)
    foreach(name IN LISTS named)
      # The warnings' flags, and the layer's own parts (the objects of Qt's resources).
      if(name STREQUAL "morvick_warnings" OR name IN_LIST reach OR name MATCHES "^${layer}_")
        continue()
      elseif(name MATCHES "::")
        if(NOT widgets)
          string(APPEND refused "\n  ${layer} links ${name}: it runs without a screen")
        endif()
      elseif(name IN_LIST layers)
        string(APPEND refused
               "\n  ${layer} links ${name}, which the table does not put below it")
      else()
        string(APPEND refused "\n  ${layer} links ${name}, which is no layer")
      endif()
    endforeach()
  endforeach()
  if(refused)
    message(FATAL_ERROR "A layer links what it may not (the allowed links are the table of "
                        "cmake/Layers.cmake):${refused}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL morvick_check_layers)
