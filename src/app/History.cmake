# The History screen, and revealing a file in the file manager (also used by the Results screen).
qt_target_qml_sources(vorel_app QML_FILES HistoryView.qml)
target_sources(vorel_app PRIVATE
  HistoryRunModel.cpp HistoryRunModel.h
  HistoryViewModel.cpp HistoryViewModel.h
  FileReveal.cpp FileReveal.h)
target_link_libraries(vorel_app PRIVATE Qt6::DBus)
