pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI
import Vorel.App

// The chips of the discovered Ollama models, wrapped into rows.
FlowLayout {
    id: flow
    required property LocalModelsViewModel model

    objectName: "ollamaChips"
    width: parent ? parent.width : 0
    spacing: 6

    Repeater {
        model: flow.model.ollamaModels
        delegate: ModelChip {
            onAddRequested: name => flow.model.addOllamaModel(name)
        }
    }
}
