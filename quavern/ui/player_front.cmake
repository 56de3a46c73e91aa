# Play and Stop over the wave-out device, the command line and its help, the options window and
# the file associations, joined to the main window through its hooks.
target_sources(quavern_ui_main PRIVATE command_line.cpp help_dialog.cpp playback_window.cpp
  options_window.cpp file_associations.cpp wave_out_win32.cpp)
target_link_libraries(quavern_ui_main PUBLIC quavern_playback winmm comctl32 advapi32)

toolkit_test(quavern_player_test
  SOURCES test/command_line_test.cpp test/help_dialog_test.cpp test/playback_window_test.cpp ${quavern_resources}
  DEPS quavern_ui_main gui_driver)

# The real Quavern.exe driven from outside: command lines as scripts run them; playback captured
# through ALSA and the options window.
toolkit_test(quavern_cmdline_gui_test TIMEOUT 1500 OWN_SCREEN
  SOURCES test/command_line_gui_test.cpp test/quavern_run.cpp test/quavern_driver.cpp test/audio_fixtures.cpp
  DEPS quavern_cli_lib quavern_engine quavern_formats test_support gui_driver advapi32)
add_dependencies(quavern_cmdline_gui_test Quavern)
toolkit_test(quavern_player_gui_test
  SOURCES test/playback_gui_test.cpp test/options_gui_test.cpp test/quavern_driver.cpp test/audio_fixtures.cpp
  DEPS quavern_cli_lib quavern_engine quavern_formats test_support gui_driver advapi32 winmm)
add_dependencies(quavern_player_gui_test Quavern)
# Wine plays through ALSA, and ALSA's default device here writes what it plays into a file that
# the test reads; the folder of that file is the test's to empty or take away.
set(quavern_capture ${CMAKE_BINARY_DIR}/quavern-alsa-capture)
file(MAKE_DIRECTORY ${quavern_capture}/out)
file(WRITE ${quavern_capture}/alsa.conf
  "pcm.!default { type file; slave.pcm \"null\"; file \"${quavern_capture}/out/played.raw\"; format \"raw\" }\n")
set_property(TEST quavern_player_gui_test APPEND PROPERTY ENVIRONMENT
  "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:${quavern_capture}/alsa.conf"
  "QUAVERN_CAPTURE=${quavern_capture}/out"
  "WINEDLLOVERRIDES=mscoree,mshtml,winepulse.drv=")

# Suites that read or write the program's registry key (or make it unwritable) in the suite's Wine
# prefix run one at a time; quavern_gui_test and quavern_cmdline_gui_test have prefixes of their own.
set_property(TEST quavern_ui_test quavern_player_gui_test APPEND PROPERTY RESOURCE_LOCK quavern_registry)
