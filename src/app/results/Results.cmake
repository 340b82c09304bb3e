# The Results screen: a run as it happens, its header, total and exports. Its cards live in cards/.
target_sources(vorel_app PRIVATE
  results/ResultsViewModel.cpp results/ResultsViewModel.h)
qt_target_qml_sources(vorel_app QML_FILES results/ResultsView.qml)
