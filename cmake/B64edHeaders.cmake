# Include paths that let each library reach only what it links.
#
# Every header is included by its path from the top of the tree ("codec/base64.h"), but no
# target puts the top of the tree on its include path. Instead each library lays out the
# headers it offers in a folder of its own in the build tree and passes only that folder on:
#
#   b64ed_headers(<target> PUBLIC <headers...> [INTERNAL <headers...>])
#
# PUBLIC headers are what a library that links <target> may include. INTERNAL headers are
# the library's own; its sources see them, and so does whatever links <target>_internals
# (the library's tests, fuzz targets and benchmarks, which check the pieces one by one).
# Headers are given relative to the calling folder.
function(b64ed_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;INTERNAL")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(public_root ${PROJECT_BINARY_DIR}/include/${target})
  set(internal_root ${PROJECT_BINARY_DIR}/internal/${target})
  foreach(kind IN ITEMS PUBLIC INTERNAL)
    if(kind STREQUAL "PUBLIC")
      set(root ${public_root})
    else()
      set(root ${internal_root})
    endif()
    foreach(header IN LISTS arg_${kind})
      get_filename_component(dir ${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${root}/${dir})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  endforeach()
  file(MAKE_DIRECTORY ${internal_root})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${public_root}>
                                       PRIVATE ${internal_root})
  add_library(${target}_internals INTERFACE)
  target_include_directories(${target}_internals INTERFACE ${internal_root})
  target_link_libraries(${target}_internals INTERFACE ${target})
endfunction()
