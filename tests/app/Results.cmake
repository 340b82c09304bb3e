# The result cards, the card strip and the Results screen, in real QML offscreen.
vorel_add_test(tst_results
  SOURCES ResultsTest.cpp ResultsScreenTest.cpp QmlScene.cpp QmlScene.h ResultFixtures.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin vorel_analysis vorel_analysisplugin
       Qt6::Quick Qt6::QuickControls2 Qt6::Widgets)
# Screenshots of the strip and the screen land here, to be looked at.
target_compile_definitions(tst_results PRIVATE VOREL_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
