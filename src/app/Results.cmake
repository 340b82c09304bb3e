# The result cards, the card strip (shared with History) and the Results screen.
target_sources(vorel_app PRIVATE ResultsViewModel.cpp ResultsViewModel.h)
qt_target_qml_sources(vorel_app QML_FILES ComparisonCardStrip.qml ResultsView.qml)
