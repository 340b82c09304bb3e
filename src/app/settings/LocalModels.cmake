# Local models (Ollama discovery, MLX status), the MLX tab and the flow layout.
qt_target_qml_sources(vorel_app QML_FILES
  settings/LocalModelsSection.qml settings/MLXConfigSection.qml
  settings/StatusLabel.qml settings/ModelChip.qml settings/LocalConfigRow.qml settings/MLXModelRow.qml)
target_sources(vorel_app PRIVATE
  settings/ConfigListModel.cpp settings/ConfigListModel.h
  settings/LocalModelsViewModel.cpp settings/LocalModelsViewModel.h
  settings/MLXConfigViewModel.cpp settings/MLXConfigViewModel.h
  settings/MLXStatus.cpp settings/MLXStatus.h
  settings/ModelChipSizer.cpp settings/ModelChipSizer.h
  settings/OllamaDiscovery.cpp settings/OllamaDiscovery.h
  settings/OllamaModelList.cpp settings/OllamaModelList.h
)
