pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The "MLX Local" tab of the settings window: the local inference status and the MLX models.
ScrollView {
    id: root
    objectName: "mlxConfigSection"
    property DatabaseHandle database
    property MLXInferenceService mlxInference

    readonly property MLXConfigViewModel model: MLXConfigViewModel {
        database: root.database
        mlxInference: root.mlxInference
    }
    readonly property MLXStatus mlx: MLXStatus {
        service: root.mlxInference
    }

    contentWidth: availableWidth
    Component.onCompleted: model.loadMLXConfigs()

    Column {
        width: root.availableWidth
        padding: Theme.padding
        spacing: 16

        GroupCard {
            width: parent.width - 2 * parent.padding
            title: "Status"

            Item {
                width: parent.width
                height: statusLine.implicitHeight + 16

                RowLayout {
                    id: statusLine
                    objectName: "mlxStatusLine"
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 8

                    // idle
                    Dot {
                        visible: root.mlx.phase === MLXStatus.Idle
                        diameter: 8
                        color: Theme.gray
                    }
                    Text {
                        objectName: "mlxStatusIdle"
                        visible: root.mlx.phase === MLXStatus.Idle
                        // Nothing can ever be loaded here; say so before "Load" is tried.
                        text: root.model.notAvailableText
                        font: Theme.subheadline
                        color: Theme.secondary
                    }

                    // loading
                    Spinner {
                        visible: root.mlx.phase === MLXStatus.Loading
                        running: visible
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                    }
                    Column {
                        objectName: "mlxStatusLoading"
                        visible: root.mlx.phase === MLXStatus.Loading
                        spacing: 4
                        Text {
                            text: "Loading model..."
                            font: Theme.subheadline
                            color: Theme.primary
                        }
                        ProgressBar {
                            from: 0
                            to: 1
                            value: root.mlx.progress
                        }
                        Text {
                            text: root.mlx.progressText
                            font: Theme.caption
                            color: Theme.secondary
                        }
                    }

                    // ready
                    Dot {
                        visible: root.mlx.phase === MLXStatus.Ready
                        diameter: 8
                        color: Theme.green
                    }
                    Column {
                        objectName: "mlxStatusReady"
                        visible: root.mlx.phase === MLXStatus.Ready
                        Layout.fillWidth: true
                        Text {
                            text: "Ready"
                            font: Theme.bold(Theme.subheadline)
                            color: Theme.green
                        }
                        Text {
                            text: root.mlx.modelId
                            textFormat: Text.PlainText
                            font: Theme.caption
                            color: Theme.secondary
                        }
                    }
                    Text {
                        visible: root.mlx.phase === MLXStatus.Ready && text !== ""
                        text: root.mlx.memoryText
                        font: Theme.monospaced(Theme.caption)
                        color: Theme.secondary
                    }

                    // error
                    Icon {
                        visible: root.mlx.phase === MLXStatus.Error
                        name: "exclamationmark.triangle.fill"
                        style: Theme.caption
                        color: Theme.red
                    }
                    Text {
                        objectName: "mlxStatusError"
                        visible: root.mlx.phase === MLXStatus.Error
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: root.mlx.errorMessage
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.red
                    }

                    Item {
                        visible: root.mlx.phase !== MLXStatus.Error && root.mlx.phase !== MLXStatus.Ready
                        Layout.fillWidth: true
                    }
                }
            }
        }

        GroupCard {
            width: parent.width - 2 * parent.padding
            title: "MLX Models"

            Column {
                width: parent.width
                padding: 8
                spacing: 8

                Text {
                    objectName: "mlxModelsEmpty"
                    visible: root.model.mlxConfigs.count === 0
                    width: parent.width - 2 * parent.padding
                    padding: 8
                    wrapMode: Text.Wrap
                    text: "No MLX models configured. Add one in the Models tab with provider \"MLX (Local)\"."
                    font: Theme.caption
                    color: Theme.secondary
                }
                Repeater {
                    model: root.model.mlxConfigs
                    delegate: MLXModelRow {
                        width: parent.width - 16
                        onLoadRequested: root.model.load()
                        onUnloadRequested: root.mlx.unload()
                    }
                }
            }
        }
    }
}
