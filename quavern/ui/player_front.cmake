# Play and Stop over the wave-out device, the command line and its help, the options window and
# the file associations, joined to the main window through its hooks.
target_sources(quavern_ui_main PRIVATE command_line.cpp help_dialog.cpp playback_window.cpp
  options_window.cpp file_associations.cpp wave_out_win32.cpp)
target_link_libraries(quavern_ui_main PUBLIC quavern_playback winmm comctl32 advapi32)

toolkit_test(quavern_player_test
  SOURCES test/command_line_test.cpp test/help_dialog_test.cpp ${quavern_resources}
  DEPS quavern_ui_main gui_driver)
