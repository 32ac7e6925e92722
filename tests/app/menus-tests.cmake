# Settings dialog, menu and help tests.
vorel_add_test(vorel_menus_tests WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DivSizeDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpTest.cpp
  LIBS vorel_ui)
