pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The "Local Models" section of the Settings tab: Ollama discovery, the MLX status and the configured
// local models. `changed` is emitted once after every successful change.
ScrollView {
    id: root
    objectName: "localModelsSection"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    signal changed

    readonly property LocalModelsViewModel model: LocalModelsViewModel {
        database: root.database
        onChanged: root.changed()
    }
    readonly property MLXStatus mlx: MLXStatus {
        service: root.mlxInference
    }

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded
    Component.onCompleted: model.appear()

    AlertView {
        objectName: "localDeleteConfirmation"
        alert: root.model.confirmation
    }

    Column {
        width: root.availableWidth
        padding: 20
        spacing: 20

        // Ollama
        GroupCard {
            width: parent.width - 2 * parent.padding
            contentPadding: 12

            Column {
                width: parent.width
                spacing: 12

                RowLayout {
                    width: parent.width
                    spacing: 8
                    Icon {
                        name: "server.rack"
                        style: Theme.title3
                    }
                    Text {
                        text: "Ollama"
                        font: Theme.headline
                        color: Theme.primary
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Spinner {
                        objectName: "ollamaBadgeProgress"
                        visible: root.model.ollamaStatus === LocalModelsViewModel.Checking
                        running: visible
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                    }
                    StatusLabel {
                        objectName: "ollamaBadge"
                        visible: text !== ""
                        text: root.model.statusText
                        tint: root.model.ollamaStatus === LocalModelsViewModel.Running ? Theme.green : Theme.red
                    }
                    Button {
                        objectName: "ollamaRefreshButton"
                        text: "Refresh"
                        font: Theme.caption
                        padding: 4
                        horizontalPadding: 10
                        Accessible.name: text
                        onClicked: root.model.checkOllama()
                    }
                }

                RowLayout {
                    objectName: "ollamaChecking"
                    visible: root.model.ollamaContent === LocalModelsViewModel.CheckingContent
                    spacing: 6
                    Spinner {
                        running: parent.visible
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                    }
                    Text {
                        text: "Checking Ollama..."
                        font: Theme.caption
                        color: Theme.secondary
                    }
                }

                Column {
                    objectName: "ollamaChipsGroup"
                    visible: root.model.ollamaContent === LocalModelsViewModel.ChipsContent
                    width: parent.width
                    spacing: 8
                    Text {
                        text: "Available models (click to add):"
                        font: Theme.caption
                        color: Theme.secondary
                    }
                    // A server may list thousands of models: only the chips in sight are built, each
                    // placed by the size the sizer measures for it.
                    FlowView {
                        objectName: "ollamaChips"
                        width: parent.width
                        spacing: 6
                        model: root.model.ollamaModels
                        sizer: ModelChipSizer {
                            font: Theme.caption
                            maximumTextWidth: plainChip.maximumTextWidth
                            frame: Qt.size(plainChip.implicitWidth, plainChip.implicitHeight)
                            addedFrame: Qt.size(addedChip.implicitWidth, addedChip.implicitHeight)
                        }
                        delegate: ModelChip {
                            onAddRequested: name => root.model.addOllamaModel(name)
                        }
                    }
                    // The chip around an empty name, with and without its check mark.
                    ModelChip {
                        id: plainChip
                        objectName: "ollamaChipFrame"
                        visible: false
                        Accessible.ignored: true
                        name: ""
                        added: false
                    }
                    ModelChip {
                        id: addedChip
                        objectName: "ollamaAddedChipFrame"
                        visible: false
                        Accessible.ignored: true
                        name: ""
                        added: true
                    }
                }

                Text {
                    objectName: "ollamaNoModels"
                    visible: root.model.ollamaContent === LocalModelsViewModel.NoModelsContent
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.RichText
                    text: "Ollama is running but no models are pulled. Run <code>ollama pull &lt;model&gt;</code> in Terminal."
                    font: Theme.caption
                    color: Theme.secondary
                }

                Column {
                    objectName: "ollamaNotRunning"
                    visible: root.model.ollamaContent === LocalModelsViewModel.NotRunningContent
                    width: parent.width
                    spacing: 8
                    Text {
                        text: "Ollama is not running."
                        font: Theme.body
                        color: Theme.primary
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "Install Ollama from ollama.com, then start it in a terminal:"
                        font: Theme.caption
                        color: Theme.secondary
                    }
                    Row {
                        spacing: 10
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: command.implicitWidth + 12
                            height: command.implicitHeight + 12
                            radius: 4
                            color: Theme.textBackground
                            Text {
                                id: command
                                anchors.centerIn: parent
                                text: "ollama serve"
                                font: Theme.monospaced(Theme.body)
                                color: Theme.primary
                            }
                        }
                        AbstractButton {
                            objectName: "getOllamaButton"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Get Ollama"
                            Accessible.name: text
                            onClicked: root.model.openOllamaSite()
                            contentItem: Row {
                                spacing: 4
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "arrow.up.right.square"
                                    style: Theme.caption
                                    color: Theme.accent
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Get Ollama"
                                    font: Theme.caption
                                    color: Theme.accent
                                }
                            }
                            background: Item {}
                        }
                    }
                }
            }
        }

        // MLX
        GroupCard {
            width: parent.width - 2 * parent.padding
            contentPadding: 12

            Column {
                width: parent.width
                spacing: 12

                RowLayout {
                    width: parent.width
                    spacing: 8
                    Icon {
                        name: "apple.logo"
                        style: Theme.title3
                    }
                    Text {
                        text: "MLX (Apple Silicon)"
                        font: Theme.headline
                        color: Theme.primary
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    StatusLabel {
                        objectName: "mlxBadge"
                        text: root.mlx.badgeText
                        tint: Theme[root.mlx.tint]
                        textColor: root.mlx.phase === MLXStatus.Idle ? Theme.secondary : tint
                    }
                }

                RowLayout {
                    objectName: "mlxLoading"
                    visible: root.mlx.phase === MLXStatus.Loading
                    spacing: 8
                    ProgressBar {
                        from: 0
                        to: 1
                        value: root.mlx.progress
                    }
                    Text {
                        text: root.mlx.progressText
                        font: Theme.caption
                        color: Theme.primary
                    }
                }

                RowLayout {
                    objectName: "mlxReady"
                    visible: root.mlx.phase === MLXStatus.Ready
                    spacing: 8
                    Text {
                        text: root.mlx.modelId
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.primary
                    }
                    Text {
                        visible: text !== ""
                        text: root.mlx.memoryText
                        font: Theme.caption
                        color: Theme.primary
                    }
                    Button {
                        objectName: "mlxUnloadButton"
                        text: "Unload"
                        font: Theme.caption
                        padding: 4
                        horizontalPadding: 10
                        Accessible.name: text
                        onClicked: root.mlx.unload()
                    }
                }

                Text {
                    objectName: "mlxError"
                    visible: root.mlx.phase === MLXStatus.Error
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: root.mlx.errorMessage
                    font: Theme.caption
                    color: Theme.red
                }

                Text {
                    objectName: "mlxIdle"
                    visible: root.mlx.phase === MLXStatus.Idle
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Local MLX inference is stubbed out until its dependency chain is resolved. Use Ollama for local models instead."
                    font: Theme.caption
                    color: Theme.secondary
                }
            }
        }

        // Configured local models
        GroupCard {
            width: parent.width - 2 * parent.padding
            contentPadding: 12

            Column {
                width: parent.width
                spacing: 8

                Text {
                    text: "Configured Local Models"
                    font: Theme.headline
                    color: Theme.primary
                }
                Text {
                    objectName: "localConfigsEmpty"
                    visible: root.model.localConfigs.count === 0
                    topPadding: 8
                    bottomPadding: 8
                    text: "No local models configured yet. Start Ollama and click Refresh above."
                    font: Theme.caption
                    color: Theme.secondary
                }
                Repeater {
                    model: root.model.localConfigs
                    delegate: LocalConfigRow {
                        width: parent.width
                        onToggleRequested: configId => root.model.toggleEnabled(configId)
                        onDeleteRequested: configId => root.model.requestDelete(configId)
                    }
                }
            }
        }
    }
}
