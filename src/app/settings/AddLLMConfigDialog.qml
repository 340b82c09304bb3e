pragma ComponentBehavior: Bound
import QtQuick
import Vorel.App

// The sheet that creates a configuration; the model ID hint follows the chosen provider.
LLMConfigDialog {
    objectName: "addLLMConfigDialog"
    prefix: "add"
    title: "Add LLM Configuration"

    function openForAdd() {
        form.startAdd()
        open()
    }
}
