# The compose screen and the model picker.
target_sources(vorel_app PRIVATE
  compose/ComposeViewModel.cpp compose/ComposeViewModel.h
  compose/ComposeMemory.cpp compose/ComposeMemory.h
  compose/JudgeOptionModel.cpp compose/JudgeOptionModel.h
  compose/ModelPickerModel.cpp compose/ModelPickerModel.h)
qt_target_qml_sources(vorel_app QML_FILES
  compose/ComposeView.qml compose/ModelPickerView.qml compose/ModelRow.qml compose/VariationToggle.qml
  compose/ContextFileDialog.qml)
