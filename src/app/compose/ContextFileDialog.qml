pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Vorel.App

// The compose screen's "Load File" dialog: the chosen file goes into the context. Made by the compose
// screen on first use.
FileDialog {
    id: dialog
    required property ComposeViewModel model

    objectName: "contextFileDialog"
    title: "Load File"
    nameFilters: [
        "Text files (*.txt *.text *.md *.markdown *.rst *.log *.csv *.tsv)",
        "JSON files (*.json *.jsonl)",
        "YAML files (*.yaml *.yml)",
        "XML files (*.xml)",
        "Source code (*.c *.cc *.cpp *.cxx *.h *.hpp *.py *.js *.ts *.java *.kt *.go *.rs *.swift *.rb *.php *.cs *.sh *.sql *.html *.css *.qml *.toml *.ini)",
        "All files (*)"
    ]
    onAccepted: dialog.model.loadFile(dialog.selectedFile)
}
