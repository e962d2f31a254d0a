# The layers point down only: a file of the door kit includes nothing of the SDK or the tournament, and a
# file of the SDK nothing of the tournament. Inside the SDK the rooms stand in an order too, lowest first
# (see the list below): a room includes only its own headers and those of the rooms under it. The same
# holds for each layer's unit tests, which live in the same folders (the fixtures at the top of
# tests/unit/sdk count as the SDK's highest room). Every include names its header from src/
# ("sdk/records/player.h"), so the folder names in a path tell the layer and room it reaches.
#
# The kit's private headers (door/kit.h, door/link.h, door/telnet.h, door/connection.h) are for the kit,
# the tests and the bench alone: the SDK, the tournament, the program's entry and the tools reach the
# kit through door/door.h.
#
#   cmake -DROOT=<folder holding src/ and tests/unit/> -P check_includes.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder holding src/ and tests/unit/> -P check_includes.cmake")
endif()

# Lowest first. sdk/core: the module's state and the smallest helpers; sdk/files: shared file access and
# the file formats' readers and writers; sdk/records: the host game's data files; sdk/screens: screens,
# prompts and key waits; sdk/items: the pack, the spells and the courier; sdk/nodes: presence and the
# actions between nodes; sdk/visit: the start and end of a visit.
set(levels door sdk/core sdk/files sdk/records sdk/screens sdk/items sdk/nodes sdk/visit tournament)
set(sdk_top sdk/visit)
set(private_kit_headers "door/kit.h|door/link.h|door/telnet.h|door/connection.h")

# The level a header path reaches, or "" for one outside the project's folders. A path into the SDK
# outside its rooms counts as its lowest room, so the door kit can never include it.
function(level_of_header header result)
  set(level "")
  if(header MATCHES "(^|/)(door|tournament)/")
    set(level ${CMAKE_MATCH_2})
  elseif(header MATCHES "(^|/)sdk/([^/]+)/")
    set(level sdk/${CMAKE_MATCH_2})
    if(NOT level IN_LIST levels)
      set(level sdk/core)
    endif()
  elseif(header MATCHES "(^|/)sdk/")
    set(level sdk/core)
  endif()
  set(${result} ${level} PARENT_SCOPE)
endfunction()

# The level of a source file by its folder.
function(level_of_source source result)
  if(source MATCHES "^(src|tests/unit)/sdk/([^/]+)/")
    set(level sdk/${CMAKE_MATCH_2})
    if(NOT level IN_LIST levels)
      set(level ${sdk_top})
    endif()
  elseif(source MATCHES "^(src|tests/unit)/sdk/")
    set(level ${sdk_top})
  elseif(source MATCHES "^(src|tests/unit)/(door|tournament)/")
    set(level ${CMAKE_MATCH_2})
  else()
    set(level "")
  endif()
  set(${result} ${level} PARENT_SCOPE)
endfunction()

set(breaches 0)
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/tests/unit/*.h ${ROOT}/tests/unit/*.cpp)
if(NOT EXISTS ${ROOT}/src/door)
  message(FATAL_ERROR "no sources under ${ROOT}/src/door: the check would pass without looking")
endif()
foreach(source IN LISTS sources)
  level_of_source(${source} source_level)
  list(FIND levels "${source_level}" source_index)
  set(kit_private_allowed FALSE)
  if(source MATCHES "^(src/door|tests/unit)/")
    set(kit_private_allowed TRUE)
  endif()
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(NOT kit_private_allowed AND header MATCHES "(^|/)(${private_kit_headers})$")
      message("layer breach: ${source} includes the kit's private ${header}")
      math(EXPR breaches "${breaches} + 1")
      continue()
    endif()
    if(source_index LESS 0)
      continue()
    endif()
    level_of_header("${header}" header_level)
    list(FIND levels "${header_level}" header_index)
    if(header_index GREATER source_index)
      message("layer breach: ${source} (${source_level}) includes ${header} (${header_level})")
      math(EXPR breaches "${breaches} + 1")
    endif()
  endforeach()
endforeach()

if(breaches GREATER 0)
  message(FATAL_ERROR "${breaches} include(s) reach up a layer; move the code down or the include out")
endif()
