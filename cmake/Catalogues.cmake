# The catalogues: one po/LANG.po per language besides Japanese, checked by msgfmt and compiled
# into the engine. A translator adds LANG.po here and the language's name in platform/Language.cpp.
set(VOREL_CATALOGUE_LANGUAGES en)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/po)

find_program(MSGFMT msgfmt REQUIRED)
set(embedded)
set(mo_files)
foreach(code ${VOREL_CATALOGUE_LANGUAGES})
  set(po ${PROJECT_SOURCE_DIR}/po/${code}.po)
  set(mo ${PROJECT_BINARY_DIR}/po/${code}.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${MSGFMT} --check --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "Checking and compiling the catalogue ${code}.po"
    VERBATIM)
  list(APPEND embedded ${code} ${mo})
  list(APPEND mo_files ${mo})
endforeach()

set(catalogues_cpp ${PROJECT_BINARY_DIR}/generated/Catalogues.cpp)
list(JOIN embedded "|" embedded)
add_custom_command(OUTPUT ${catalogues_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${catalogues_cpp} -DCATALOGUES=${embedded}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedCatalogues.cmake
  DEPENDS ${mo_files} ${PROJECT_SOURCE_DIR}/cmake/EmbedCatalogues.cmake
  COMMENT "Compiling the catalogues into the engine"
  VERBATIM)
target_sources(vorel_engine PRIVATE ${catalogues_cpp})
