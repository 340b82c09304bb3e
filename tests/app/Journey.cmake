# The whole path of a new user through the real window, and what a screen reader is given on each screen.
vorel_add_test(tst_accessibility
  SOURCES AccessibilityTest.cpp AppHarness.cpp AppHarness.h JourneyFixture.h ComposeFixture.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
vorel_add_test(tst_journey
  SOURCES JourneyTest.cpp AppHarness.cpp AppHarness.h JourneyFixture.h ComposeFixture.h HistorySeed.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin vorel_test_session_bus vorel_mock_provider
       Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
# The screens used without a mouse: Tab order, keys on the focused control and the focus ring.
vorel_add_test(tst_keyboard
  SOURCES KeyboardTest.cpp AppHarness.cpp AppHarness.h JourneyFixture.h ComposeFixture.h QmlScene.cpp QmlScene.h
          ResultFixtures.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
