# Main window sources, the vorel executable and its install rules.
target_sources(vorel_ui PRIVATE
  SplitDlg.cpp
  SplitApp.cpp
  DropIntake.cpp
  BitmapButton.cpp
  IconPlacement.cpp
  LauncherEntry.cpp
  SplitDlgRun.cpp
  SplitProgressDlg.cpp
  ${PROJECT_SOURCE_DIR}/res/vorel.qrc
)
set_target_properties(vorel_ui PROPERTIES AUTORCC ON)

add_executable(vorel main.cpp)
target_link_libraries(vorel PRIVATE vorel_ui vorel_system_calls)

# The program that draws res/images. The images are kept in the tree; `cmake --build <dir>
# --target images` draws them again after the drawing has changed.
add_executable(vorel-draw-images ${PROJECT_SOURCE_DIR}/res/draw-images.cpp)
target_link_libraries(vorel-draw-images PRIVATE Qt6::Gui)
add_custom_target(images
  COMMAND vorel-draw-images ${PROJECT_SOURCE_DIR}/res/images
  COMMENT "Drawing res/images"
  VERBATIM)

install(TARGETS vorel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/vorel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/images/vorel.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
