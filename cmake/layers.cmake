# The folder order of src/, built into the targets.
#
# No target gets src/ as an include folder. Each library has an include folder of its own in
# the build tree, ${CMAKE_BINARY_DIR}/include/<library>/, holding symbolic links to its own
# headers at their paths under src/ ("game/game_state.h"), and only the targets that link
# the library see it. So `#include "run/program.h"` compiles only in a target that links
# molvek_run, and a folder that includes against the layers fails to build.

set(MOLVEK_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# molvek_library(<name> <folder under src/, "" for src/ itself>
#                [SOURCES <file>...]          default: every .cpp of the folder
#                [HEADERS <file>...]          default: every .h of the folder
#                [EXCLUDE_HEADERS <file>...]  headers of the folder another library shows
#                [PUBLIC <library>...]        what the headers include
#                [PRIVATE <library>...])      what only the sources include
# A folder without sources becomes an INTERFACE library.
function(molvek_library name folder)
  cmake_parse_arguments(arg "" "" "SOURCES;HEADERS;EXCLUDE_HEADERS;PUBLIC;PRIVATE" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/src)
  set(prefix "")
  if(NOT folder STREQUAL "")
    set(dir ${dir}/${folder})
    set(prefix ${folder}/)
  endif()
  if(arg_SOURCES)
    list(TRANSFORM arg_SOURCES PREPEND ${dir}/ OUTPUT_VARIABLE sources)
  elseif(arg_HEADERS)
    set(sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  if(arg_HEADERS)
    set(headers ${arg_HEADERS})
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.h)
  endif()
  if(arg_EXCLUDE_HEADERS)
    list(REMOVE_ITEM headers ${arg_EXCLUDE_HEADERS})
  endif()

  # The library's include folder: links to its headers, and nothing else.
  set(root ${MOLVEK_INCLUDE_ROOT}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  foreach(header IN LISTS headers)
    file(CREATE_LINK ${dir}/${header} ${root}/${prefix}${header} SYMBOLIC)
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE molvek_options ${arg_PRIVATE})
  else()
    if(arg_PRIVATE)
      message(FATAL_ERROR "${name} has no sources, so nothing it could link privately")
    endif()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  endif()
endfunction()

# An include that climbs out of its folder ("../x/y.h") would slip past the layers: the
# configure refuses one anywhere in the sources.
function(molvek_check_no_escaping_includes)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/*.h ${CMAKE_SOURCE_DIR}/tests/*.cpp
       ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} escapes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    if(escapes)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      message(FATAL_ERROR "${shown} includes a path that climbs out of its folder (${escapes}); "
                          "include by the folder's path under src/ and link its library")
    endif()
  endforeach()
endfunction()
