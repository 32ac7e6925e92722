# Main window tests.
find_package(Qt6 REQUIRED COMPONENTS Test)
vorel_add_test(vorel_window_tests WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WindowTestApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropIntakeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ButtonAndImagesTest.cpp
  LIBS vorel_ui)
