# The compose screen and the model picker: view models against a real store and a loopback provider,
# and the screens driven offscreen.
vorel_add_test(tst_compose
  SOURCES ComposeTest.cpp ComposeFixture.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin Qt6::Quick Qt6::QuickControls2 Qt6::Widgets)

find_package(Qt6 REQUIRED COMPONENTS QuickTest)
vorel_add_test(tst_composeview
  SOURCES ComposeViewTest.cpp AppHarness.cpp AppHarness.h ComposeFixture.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
