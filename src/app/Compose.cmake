# The compose screen and the model picker.
target_sources(vorel_app PRIVATE
  ComposeViewModel.cpp ComposeViewModel.h
  ComposeMemory.cpp ComposeMemory.h
  JudgeOptionModel.cpp JudgeOptionModel.h
  ModelPickerModel.cpp ModelPickerModel.h)
qt_target_qml_sources(vorel_app QML_FILES
  ComposeView.qml ModelPickerView.qml ModelRow.qml VariationToggle.qml PlainTextButton.qml)
