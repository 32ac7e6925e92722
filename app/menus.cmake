# Settings dialog, menus, version box and help sources.
target_sources(vorel_ui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/AboutDlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Help.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ModalLoop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PopupMenu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SplitDlgMenus.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StringTable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SystemMenu.cpp
  ${PROJECT_SOURCE_DIR}/settings/DivSizeDlg.cpp
)

# help.html is found beside the installed program, or in the source tree when the program runs
# from its build tree.
set(VOREL_HELP_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/vorel)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/Help.cpp PROPERTIES COMPILE_DEFINITIONS
  "VOREL_HELP_INSTALL_DIR=\"${VOREL_HELP_INSTALL_DIR}\";VOREL_BUILD_TREE=\"${PROJECT_BINARY_DIR}\";VOREL_SOURCE_HELP_DOCUMENT=\"${PROJECT_SOURCE_DIR}/res/help.html\"")
install(FILES ${PROJECT_SOURCE_DIR}/res/help.html DESTINATION ${VOREL_HELP_INSTALL_DIR})
