# The layers point down only: a file of the door kit includes nothing of the SDK or the tournament, and a
# file of the SDK nothing of the tournament. The same holds for each layer's unit tests, since a layer's
# test program links that layer's library alone. Every include names its header from src/ ("sdk/player.h"),
# so a path with an upper layer's folder in it is a breach.
#
#   cmake -DROOT=<folder holding src/ and tests/unit/> -P check_includes.cmake
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder holding src/ and tests/unit/> -P check_includes.cmake")
endif()

set(layers door sdk tournament)  # lowest first
set(breaches 0)
list(LENGTH layers layer_count)
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} index)
  math(EXPR above_count "${layer_count} - ${index} - 1")
  if(above_count EQUAL 0)
    continue()
  endif()
  math(EXPR above_first "${index} + 1")
  list(SUBLIST layers ${above_first} ${above_count} above)
  list(JOIN above "|" above_pattern)

  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
       ${ROOT}/src/${layer}/*.h ${ROOT}/src/${layer}/*.cpp
       ${ROOT}/tests/unit/${layer}/*.h ${ROOT}/tests/unit/${layer}/*.cpp)
  if(layer STREQUAL "door" AND NOT sources)
    message(FATAL_ERROR "no sources under ${ROOT}/src/door: the check would pass without looking")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
        set(header "${CMAKE_MATCH_1}")
        if(header MATCHES "(^|/)(${above_pattern})/")
          message("layer breach: ${source} (${layer}) includes ${header}")
          math(EXPR breaches "${breaches} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaches GREATER 0)
  message(FATAL_ERROR "${breaches} include(s) reach up a layer; move the code down or the include out")
endif()
