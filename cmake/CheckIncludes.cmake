# Fails when a source includes a file by a path that climbs out of its folder ("../db/Database.h")
# or by an absolute one: such an include finds a header of a layer that the source does not link,
# past the include folders that keep each layer to the ones below it.
#
# cmake -DSOURCE_LIST=<file with one source a line> -DROOT=<source folder> -P CheckIncludes.cmake
file(STRINGS ${SOURCE_LIST} sources)
set(refused "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" path "${line}")
    if(path MATCHES "(^|[/\\\\])\\.\\.([/\\\\]|$)" OR IS_ABSOLUTE "${path}")
      file(RELATIVE_PATH shown ${ROOT} ${source})
      string(APPEND refused "\n  ${shown}: #include \"${path}\"")
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "An include reaches out of its folder by its path; name the header from its "
                      "layer's root (\"platform/db/Database.h\") and link the layer:${refused}")
endif()
