# Reading a run's answers: one card alone, two side by side, a model asked again; in real QML offscreen.
find_package(Qt6 REQUIRED COMPONENTS QuickTest)
vorel_add_test(tst_reading
  SOURCES ReadingTest.cpp FocusTest.cpp RunAgainTest.cpp CompareTest.cpp QmlScene.cpp QmlScene.h
          AppHarness.cpp AppHarness.h ResultFixtures.h HistorySeed.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin vorel_analysis vorel_analysisplugin
       Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
