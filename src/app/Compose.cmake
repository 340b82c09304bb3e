# The compose screen and the model picker.
qt_target_qml_sources(vorel_app QML_FILES ComposeView.qml)
