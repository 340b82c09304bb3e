# The History screen: the list of runs, search, and one stored run shown in the card strip.
qt_target_qml_sources(vorel_app QML_FILES history/HistoryView.qml)
target_sources(vorel_app PRIVATE
  history/HistoryRunModel.cpp history/HistoryRunModel.h
  history/HistoryViewModel.cpp history/HistoryViewModel.h)
