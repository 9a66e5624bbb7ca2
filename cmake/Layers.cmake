# The layers of the program as libraries. The core (data/ plus every *Logic unit of the folders
# above it) links Qt Core and Sql only; each folder above it is a library that names the folders
# it may use. Both rules fail the build when broken: a Gui or widget header reached from the
# core stops its compilation, and an include of a folder that is not a declared neighbour stops
# the include check that every library waits for.

set(KX_EDGE_LIST "")

function(kx_sources out dir pattern)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/${pattern})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kx_core(FOLDERS f1 f2 ... [UNITS dir/Unit ...]): data/ plus the *Logic units of the named
# folders, plus widget-free units of those folders with established names (they keep their
# names, and the include check treats them like *Logic units).
function(kx_core)
  cmake_parse_arguments(ARG "" "" "FOLDERS;UNITS" ${ARGN})
  kx_sources(sources data "*.cpp")
  kx_sources(headers data "*.h")
  list(APPEND sources ${headers})
  foreach(dir IN LISTS ARG_FOLDERS)
    kx_sources(logic ${dir} "*Logic.cpp")
    kx_sources(logic_h ${dir} "*Logic.h")
    list(APPEND sources ${logic} ${logic_h})
  endforeach()
  foreach(unit IN LISTS ARG_UNITS)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${unit}.cpp ${CMAKE_SOURCE_DIR}/${unit}.h)
  endforeach()
  set(KX_CORE_UNITS ${ARG_UNITS} PARENT_SCOPE)
  add_library(kxcore STATIC ${sources} ${CMAKE_SOURCE_DIR}/resources/resources.qrc)
  target_include_directories(kxcore PUBLIC ${CMAKE_SOURCE_DIR})
  target_include_directories(kxcore PRIVATE ${CMAKE_SOURCE_DIR}/cmake/core-guard)
  target_link_libraries(kxcore PUBLIC kx_settings Qt6::Core Qt6::Sql PkgConfig::SODIUM ZLIB::ZLIB SQLite::SQLite3 PkgConfig::LIBPQ)
  add_dependencies(kxcore kx_layer_check)
endfunction()

# kx_layer(folder [DEPENDS folder ...] [QT module ...]): the folder's windows and controls
# (everything but its *Logic units) as library kx_<folder>.
function(kx_layer dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS;QT" ${ARGN})
  kx_sources(all ${dir} "*.cpp")
  kx_sources(all_h ${dir} "*.h")
  kx_sources(all_ui ${dir} "*.ui")
  list(APPEND all ${all_h} ${all_ui})
  list(FILTER all EXCLUDE REGEX "Logic\\.(cpp|h)$")
  list(FILTER all EXCLUDE REGEX "/app/main\\.cpp$")
  foreach(unit IN LISTS KX_CORE_UNITS)
    list(REMOVE_ITEM all ${CMAKE_SOURCE_DIR}/${unit}.cpp ${CMAKE_SOURCE_DIR}/${unit}.h)
  endforeach()
  set(links kxcore Qt6::Gui Qt6::Widgets)
  foreach(m IN LISTS ARG_QT)
    list(APPEND links Qt6::${m})
  endforeach()
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND links kx_${dep})
  endforeach()
  add_library(kx_${dir} STATIC ${all})
  target_link_libraries(kx_${dir} PUBLIC ${links})
  list(JOIN ARG_DEPENDS "," deps)
  set(KX_EDGE_LIST "${KX_EDGE_LIST}${dir}:${deps}|" PARENT_SCOPE)
endfunction()

# Runs the include check on every build once the layers are declared.
function(kx_layer_check)
  list(JOIN KX_CORE_UNITS "," core_units)
  add_custom_target(kx_layer_check ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} "-DEDGES=${KX_EDGE_LIST}"
            "-DCORE_UNITS=${core_units}"
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that every include follows the declared layers"
    VERBATIM)
endfunction()
