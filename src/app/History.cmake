# The History screen.
qt_target_qml_sources(vorel_app QML_FILES HistoryView.qml)
