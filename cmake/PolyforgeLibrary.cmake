# polyforge_add_library(NAME [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [EXCLUDE file ...]): the one
# way a folder of src/ becomes a library: a static library of every .cpp (and, for Qt's meta
# object compiler, every .h) in the calling folder but those excluded, with includes from
# src/ and the generated headers, and the shared warnings.
function(polyforge_add_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS} polyforge_warnings)
endfunction()
