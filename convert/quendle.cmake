# quendle links the line-file readers and .raw writers of the line editor and
# the screen library for its text-mode file chooser (whose pointer services
# are never reached: quendle leaves mouse_present at 0).
if(TARGET lineedit_files AND TARGET screen)
  add_executable(quendle ${CMAKE_CURRENT_SOURCE_DIR}/quendle.cpp)
  target_link_libraries(quendle PRIVATE lineedit_files screen pc_window pc)
endif()
