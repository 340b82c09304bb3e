# The result cards, the card strip (shared with History) and the Results screen.
qt_target_qml_sources(vorel_app QML_FILES ComparisonCardStrip.qml)
