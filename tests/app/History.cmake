# The History screen's tests, and revealing a file over a private session bus.
add_library(vorel_test_session_bus STATIC PrivateSessionBus.cpp PrivateSessionBus.h)
target_include_directories(vorel_test_session_bus PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vorel_test_session_bus PUBLIC Qt6::Core Qt6::DBus)

vorel_add_test(tst_filereveal
  SOURCES FileRevealTest.cpp
  LIBS vorel_app vorel_test_session_bus Qt6::Gui)

vorel_add_test(tst_history
  SOURCES HistoryTest.cpp AppHarness.cpp AppHarness.h HistorySeed.h LogCapture.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin vorel_test_session_bus
       Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
