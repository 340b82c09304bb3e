# Start-up, the main window with its tabs, alerts and the key bar, and the handles every screen is given.
target_sources(vorel_app PRIVATE
  shell/VorelApp.cpp shell/VorelApp.h
  shell/DatabaseHandle.cpp shell/DatabaseHandle.h shell/StoredChoice.h
  shell/ConfigurationsModel.cpp shell/ConfigurationsModel.h
  shell/ConfigRowsProxy.cpp shell/ConfigRowsProxy.h
  shell/AlertPresenter.cpp shell/AlertPresenter.h
  shell/MainViewModel.cpp shell/MainViewModel.h
  shell/APIKeyStatusModel.cpp shell/APIKeyStatusModel.h
  shell/ForeignTypes.h)
qt_target_qml_sources(vorel_app QML_FILES
  shell/Main.qml shell/LoadingView.qml shell/ErrorView.qml shell/MainView.qml
  shell/APIKeyStatusBar.qml shell/AlertView.qml)
