# Fails when a source file includes a header from a layer above its own.
# Run as: cmake -DSOURCE_DIR=<repository> -P cmake/check_layers.cmake
#
# The layers, lowest first. A file may include headers of its own layer and
# of the layers below it, never of a layer above. Each entry is a layer name
# and the folders under src/ that make it up.
set(KAVRO_LAYERS
  "text:text"
  "syntax:syntax"
  "editor:editor"
  "display:display"
  "files:files"
  "search:search"
  "commands:commands"
  "lsp:lsp"
  "macro:macro"
  "app:app"
  "host:host"
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

# The layer number of a path relative to src/, or -1 when no layer holds it.
function(layer_of path out)
  set(rank 0)
  foreach(entry ${KAVRO_LAYERS})
    string(REPLACE ":" ";" parts "${entry}")
    list(POP_FRONT parts name)
    foreach(folder ${parts})
      string(LENGTH "${folder}/" n)
      string(SUBSTRING "${path}" 0 ${n} head)
      if(head STREQUAL "${folder}/")
        set(${out} ${rank} PARENT_SCOPE)
        return()
      endif()
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cc")
list(SORT sources)
set(faults 0)
foreach(source ${sources})
  layer_of("${source}" own)
  if(own EQUAL -1)
    message(SEND_ERROR "${source}: in no layer (add its folder to the table in check_layers.cmake)")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT EXISTS "${SOURCE_DIR}/src/${header}")
      continue() # a header beside the file or outside src/
    endif()
    layer_of("${header}" used)
    if(used GREATER own)
      list(GET KAVRO_LAYERS ${own} own_entry)
      list(GET KAVRO_LAYERS ${used} used_entry)
      string(REGEX REPLACE ":.*" "" own_name "${own_entry}")
      string(REGEX REPLACE ":.*" "" used_name "${used_entry}")
      message(SEND_ERROR "${source} (layer ${own_name}) includes ${header} (layer ${used_name}, above it)")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "check_layers: ${faults} include(s) break the layer order")
endif()
message(STATUS "check_layers: every include follows the layer order")
