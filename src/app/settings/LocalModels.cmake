# Local models (Ollama discovery, MLX status), the MLX tab and the flow layout.
qt_target_qml_sources(vorel_app QML_FILES settings/LocalModelsSection.qml settings/MLXConfigSection.qml)
