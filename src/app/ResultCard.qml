pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.Analysis

// One entry of a run: who answered and how it stands, the figures, then the error, the answer or a
// waiting line, and Copy. The fields come from a row of ComparisonCardStripModel, which decides every
// figure and which body shows; names, errors and answers are shown as written, never as markup.
CardFrame {
    id: card
    required property string configName
    required property string modelId
    required property string status
    required property string responseText
    required property string errorText
    required property bool isSummary
    required property color providerColor
    required property string statusText
    required property string latencyText
    required property string tokenText
    required property bool tokenIsEstimate
    required property string body
    required property bool copyEnabled
    required property string finishBadge
    required property string finishTooltip
    signal copyRequested

    function focusCopy() {
        copyButton.forceActiveFocus(Qt.TabFocusReason)
    }

    fill: isSummary ? Theme.opacity(Theme.purple, 0.04) : Theme.opacity(Theme.controlBackground, 0.5)
    headerFill: isSummary ? Theme.opacity(Theme.purple, 0.08) : Theme.controlBackground
    headerHeight: header.height
    stroke: isSummary ? Theme.opacity(Theme.purple, 0.4) : Theme.opacity(Theme.secondary, 0.2)
    strokeWidth: isSummary ? 2 : 1

    Accessible.role: Accessible.Grouping
    Accessible.name: configName
    Accessible.description: statusText

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: header
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 16

            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 8

                Icon {
                    visible: card.isSummary
                    name: "sparkles"
                    style: Theme.caption
                    color: Theme.purple
                }
                Dot {
                    objectName: "providerDot"
                    visible: !card.isSummary
                    diameter: 10
                    color: card.providerColor
                }
                ElidedPlainText {
                    objectName: "configNameText"
                    Layout.fillWidth: true
                    text: card.configName
                    font: Theme.headline
                    color: Theme.primary
                }
                FinishBadge {
                    objectName: "finishBadge"
                    text: card.finishBadge
                    tooltip: card.finishTooltip
                }
                StatusBadge {
                    objectName: "statusBadge"
                    status: card.status
                    text: card.statusText
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 12

            ElidedPlainText {
                objectName: "modelIdText"
                Layout.fillWidth: true
                text: card.modelId
                font: Theme.caption
                color: Theme.secondary
            }
            Text {
                objectName: "latencyText"
                visible: card.latencyText !== ""
                text: card.latencyText
                font: Theme.monospaced(Theme.caption)
                color: Theme.secondary
            }
            Text {
                objectName: "tokenText"
                visible: card.tokenText !== ""
                text: card.tokenText
                font: Theme.monospaced(Theme.caption)
                color: card.tokenIsEstimate ? Theme.secondary : Theme.primary
            }
        }

        Divider {
            Layout.fillWidth: true
        }

        Flickable {
            id: bodyScroll
            objectName: "cardBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: bodyContent.height + 24
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // Only the body that applies holds its text, so the answer's document is built once there is
            // one, and hiding the card (out of view) leaves it as it is.
            Item {
                id: bodyContent
                x: 12
                y: 12
                width: bodyScroll.width - 24
                height: card.body === "error" ? errorText.height
                      : card.body === "response" ? markdown.height
                      : card.body === "running" ? runningRow.height : message.height

                Text {
                    id: errorText
                    objectName: "errorText"
                    visible: card.body === "error"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.body === "error" ? card.errorText : ""
                    wrapMode: Text.WrapAnywhere
                    font: Theme.monospaced(Theme.body)
                    color: Theme.red
                }
                MarkdownText {
                    id: markdown
                    objectName: "responseMarkdown"
                    visible: card.body === "response"
                    width: parent.width
                    source: card.body === "response" ? card.responseText : ""
                }
                Row {
                    id: runningRow
                    visible: card.body === "running"
                    spacing: 4
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: runningText.implicitHeight * 1.4
                        height: width
                        BusyIndicator {
                            objectName: "spinner"
                            anchors.centerIn: parent
                            width: parent.width / 0.7
                            height: parent.height / 0.7
                            scale: 0.7
                            running: runningRow.visible
                        }
                    }
                    Text {
                        id: runningText
                        objectName: "runningText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Running..."
                        font: Theme.body
                        color: Theme.secondary
                    }
                }
                Text {
                    id: message
                    objectName: "bodyMessage"
                    visible: card.body === "waiting" || card.body === "none"
                    text: card.body === "waiting" ? "Waiting..." : "No response"
                    font: Theme.body
                    color: Theme.secondary
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 6

            Item {
                Layout.fillWidth: true
            }
            ResultButton {
                id: copyButton
                objectName: "copyButton"
                text: "Copy"
                symbol: "doc.on.doc"
                style: Theme.caption
                tint: Theme.accent
                enabled: card.copyEnabled
                onClicked: card.copyRequested()
                // Every card has one; the spoken name says whose answer is copied.
                Accessible.name: "Copy " + card.configName + " response"
            }
        }
    }
}
