# API keys, model configurations and the two settings containers.
qt_target_qml_sources(vorel_app QML_FILES settings/SettingsView.qml settings/InlineSettingsView.qml)
