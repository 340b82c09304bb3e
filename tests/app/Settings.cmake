# The settings screens: their view models without a window, and both containers driven offscreen.
vorel_add_test(tst_settings_models
  SOURCES settings/SettingsModelsTest.cpp
  LIBS vorel_app Qt6::Quick)
vorel_add_test(tst_settings
  SOURCES settings/SettingsTest.cpp AppHarness.cpp AppHarness.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
# AppHarness and LogCapture sit one folder up.
target_include_directories(tst_settings PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(tst_settings_models PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
