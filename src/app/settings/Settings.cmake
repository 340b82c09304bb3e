# API keys, model configurations and the two settings containers.
qt_target_qml_sources(vorel_app QML_FILES
  settings/SettingsWindow.qml settings/SettingsView.qml settings/InlineSettingsView.qml
  settings/InlineAPIKeySection.qml settings/APIKeyRow.qml settings/APIKeySection.qml
  settings/InlineLLMConfigSection.qml settings/LLMConfigSection.qml
  settings/LLMConfigDialog.qml settings/AddLLMConfigDialog.qml settings/EditLLMConfigDialog.qml
  settings/FormLabel.qml settings/ElidedLabel.qml)
target_sources(vorel_app PRIVATE
  settings/StoreAccess.h
  settings/ProviderRowModel.cpp settings/ProviderRowModel.h
  settings/KeyDrafts.h settings/LeaveGuard.cpp settings/LeaveGuard.h settings/DeleteConfirmation.h
  settings/InlineAPIKeySectionModel.cpp settings/InlineAPIKeySectionModel.h
  settings/APIKeySectionModel.cpp settings/APIKeySectionModel.h
  settings/LLMConfigListModel.cpp settings/LLMConfigListModel.h
  settings/LLMConfigSectionModel.cpp settings/LLMConfigSectionModel.h
  settings/LLMConfigForm.cpp settings/LLMConfigForm.h
  settings/InlineSettingsModel.cpp settings/InlineSettingsModel.h
  settings/SettingsViewModel.cpp settings/SettingsViewModel.h)
