# The flow layout, and the local-model sections against a loopback Ollama server.
vorel_add_test(tst_flowlayout
  SOURCES FlowLayoutTest.cpp
  LIBS vorel_ui vorel_uiplugin Qt6::Quick)

vorel_add_test(tst_localmodels
  SOURCES LocalModelsTest.cpp LocalModelsFixture.cpp LocalModelsFixture.h
  LIBS vorel_app vorel_appplugin vorel_ui vorel_uiplugin Qt6::Quick Qt6::QuickControls2 Qt6::QuickTest Qt6::Widgets)
