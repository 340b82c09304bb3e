pragma ComponentBehavior: Bound
import QtQuick
import Vorel.App

// The sheet that changes a configuration, filled from the configuration as it was loaded.
LLMConfigDialog {
    objectName: "editLLMConfigDialog"
    prefix: "edit"
    title: "Edit LLM Configuration"

    function openFor(config) {
        form.startEdit(config)
        open()
    }
}
