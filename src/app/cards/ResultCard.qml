pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App
import Vorel.Analysis

// One entry of a run: who answered and how it stands, the figures, then the error, the answer or a
// waiting line, and Copy. The fields come from a row of ComparisonCardStripModel, which decides every
// figure and which body shows; names, errors and answers are shown as written, never as markup.
CardFrame {
    id: card
    required property string configName
    required property string modelId
    required property int status
    required property string responseText
    required property string errorText
    required property bool isSummary
    required property color providerColor
    required property string statusText
    required property string latencyText
    required property string tokenText
    required property bool tokenIsEstimate
    required property string tokenDescription
    required property int body
    required property bool copyEnabled
    required property string finishBadge
    required property string finishTooltip
    required property string speedText
    required property string runningLine
    // Whether the card offers to be opened alone (not where it already is).
    property bool canFocus: false
    // Run Again: shown for a model whose configuration is still there, enabled when it may run now;
    // the reason says why not.
    property bool offersRunAgain: false
    property bool runAgainEnabled: false
    property string runAgainReason
    // Compare with another answer: shown where there is another to compare with.
    property bool offersCompare: false
    // What the answer cost ("$0.0123", "~$0.0123", "free"); empty while it is not known.
    property string costText
    property string costDescription
    // Of the judge card: what it says about its verdict (ResultCardFields.judgeFindings), or null.
    property var judgeFindings: null
    signal copyRequested
    signal focusRequested
    // The user scrolled the answer to `proportion` of its length (0 at the top, 1 at the end).
    signal bodyScrolled(real proportion)
    // Moves the answer to `proportion` of its length, as another card scrolled with it.
    function scrollBodyTo(proportion) {
        bodyScroll.wanted = proportion
        bodyScroll.follow()
    }
    signal runAgainRequested
    signal compareRequested(Item anchor)
    // A narrow card shows its actions as icons alone; their names stay for tooltips and screen readers.
    readonly property bool compactActions: width < 380

    function focusCopy() {
        copyButton.forceActiveFocus(Qt.TabFocusReason)
    }
    // The first stop of the card for Tab: the answer's text when there is one, else its first action.
    function focusFirst() {
        if (markdown.visible)
            markdown.forceActiveFocus(Qt.TabFocusReason)
        else if (focusButton.visible)
            focusButton.forceActiveFocus(Qt.TabFocusReason)
        else
            focusCopy()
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
                Text {
                    objectName: "costText"
                    visible: card.costText !== ""
                    text: card.costText
                    font: Theme.monospaced(Theme.caption)
                    color: Theme.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: card.costDescription
                    ToolTip.text: card.costDescription
                    ToolTip.visible: costHover.hovered && card.costDescription !== ""
                    ToolTip.delay: 500
                    HoverHandler {
                        id: costHover
                    }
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

        // Anchored rather than a row layout: a row layout here missed its relayout when the strip widened
        // as the compose form folded, leaving the three texts drawn over each other. The speed figures move
        // to a line of their own when the row would leave the model id less than a few characters.
        Item {
            id: figuresRow
            readonly property real rowHeight: Math.max(modelIdLabel.implicitHeight, tokenLabel.implicitHeight,
                                                       latencyLabel.implicitHeight)
            readonly property bool speedApart: card.speedText !== ""
                && latencyLabel.implicitWidth + speedLabel.implicitWidth + tokenLabel.implicitWidth + 36 + 64 > width
            readonly property bool speedInline: card.speedText !== "" && !speedApart

            objectName: "figuresRow"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            implicitHeight: rowHeight + (speedApart ? speedLabel.implicitHeight + 2 : 0)

            ElidedPlainText {
                id: modelIdLabel
                objectName: "modelIdText"
                anchors.left: parent.left
                anchors.right: card.latencyText !== "" ? latencyLabel.left
                             : figuresRow.speedInline ? speedLabel.left
                             : card.tokenText !== "" ? tokenLabel.left : parent.right
                anchors.rightMargin: card.latencyText !== "" || figuresRow.speedInline || card.tokenText !== "" ? 12 : 0
                y: (figuresRow.rowHeight - height) / 2
                text: card.modelId
                font: Theme.caption
                color: Theme.secondary
            }
            Text {
                id: latencyLabel
                objectName: "latencyText"
                anchors.right: figuresRow.speedInline ? speedLabel.left
                             : card.tokenText !== "" ? tokenLabel.left : parent.right
                anchors.rightMargin: figuresRow.speedInline || card.tokenText !== "" ? 12 : 0
                y: (figuresRow.rowHeight - height) / 2
                visible: card.latencyText !== ""
                text: card.latencyText
                font: Theme.monospaced(Theme.caption)
                color: Theme.secondary
            }
            Text {
                id: speedLabel
                objectName: "speedText"
                // Placed by x rather than anchors, so that changing lines never leaves it stretched between
                // a left and a right anchor.
                x: figuresRow.speedApart ? 0
                 : card.tokenText !== "" ? tokenLabel.x - 12 - width : figuresRow.width - width
                y: figuresRow.speedApart ? figuresRow.rowHeight + 2 : (figuresRow.rowHeight - height) / 2
                visible: card.speedText !== ""
                text: card.speedText
                font: Theme.monospaced(Theme.caption)
                color: Theme.secondary
                // Read out as written: "first token 0.24s · 52 tok/s".
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: tokenLabel
                objectName: "tokenText"
                anchors.right: parent.right
                y: (figuresRow.rowHeight - height) / 2
                visible: card.tokenText !== ""
                text: card.tokenText
                font: Theme.monospaced(Theme.caption)
                color: card.tokenIsEstimate ? Theme.secondary : Theme.primary
                // "55/136 tok" says what its numbers are in words, to the pointer and to screen readers.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: card.tokenDescription
                ToolTip.text: card.tokenDescription
                ToolTip.visible: tokenHover.hovered && card.tokenDescription !== ""
                ToolTip.delay: 500
                HoverHandler {
                    id: tokenHover
                }
            }
        }

        JudgeFindings {
            objectName: "judgeFindings"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            findings: card.isSummary ? card.judgeFindings : null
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
            // Moved by the wheel and its bar: a drag over the answer selects text.
            interactive: false
            ScrollBar.vertical: ScrollBar {
                policy: bodyScroll.contentHeight > bodyScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            // Set while the body follows another card, so that its move is not passed on again.
            property bool following: false
            // Where the other cards stand, kept until the user scrolls this one: an answer still being laid
            // out (or growing) goes there once it is long enough.
            property real wanted: -1
            function follow() {
                const range = contentHeight - height
                if (wanted < 0 || range <= 0)
                    return
                following = true
                contentY = Math.round(wanted * range)
                following = false
            }
            onContentHeightChanged: follow()
            onHeightChanged: follow()
            onContentYChanged: {
                const range = contentHeight - height
                if (following || range <= 0)
                    return
                wanted = -1
                card.bodyScrolled(contentY / range)
            }

            function showRect(r) {
                const top = bodyContent.y + r.y
                const bottom = top + r.height
                if (top < contentY)
                    contentY = Math.max(0, top - 12)
                else if (bottom > contentY + height)
                    contentY = Math.min(Math.max(0, contentHeight - height), bottom - height + 12)
            }

            // The wheel scrolls a body that has more than it shows; otherwise it goes on to the strip.
            MouseArea {
                objectName: "cardBodyWheelArea"
                parent: bodyScroll
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: wheel => {
                    const pixels = wheel.pixelDelta.y !== 0
                    const dy = pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60
                    const last = Math.max(0, bodyScroll.contentHeight - bodyScroll.height)
                    if (last <= 0 || dy === 0 || Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y)) {
                        wheel.accepted = false
                        return
                    }
                    bodyScroll.contentY = Math.max(0, Math.min(last, bodyScroll.contentY - dy))
                }
            }

            // Only the body that applies holds its text, so the answer's document is built once there is
            // one, and hiding the card (out of view) leaves it as it is.
            Item {
                id: bodyContent
                x: 12
                y: 12
                width: bodyScroll.width - 24
                height: card.body === CardBody.Error ? errorText.height
                      : card.body === CardBody.Response ? markdown.height
                      : card.body === CardBody.Running ? runningRow.height : message.height

                Text {
                    id: errorText
                    objectName: "errorText"
                    visible: card.body === CardBody.Error
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.body === CardBody.Error ? card.errorText : ""
                    wrapMode: Text.WrapAnywhere
                    font: Theme.monospaced(Theme.body)
                    color: Theme.red
                }
                MarkdownText {
                    id: markdown
                    objectName: "responseMarkdown"
                    visible: card.body === CardBody.Response
                    width: parent.width
                    source: card.body === CardBody.Response ? card.responseText : ""
                    // A stop for Tab, so the keyboard can select (Shift+arrows, Ctrl+A) and copy too.
                    activeFocusOnTab: visible
                    Accessible.name: card.configName + " response"
                    // The caret that keyboard selection moves stays in sight inside the body.
                    onCursorRectangleChanged: if (activeFocus) bodyScroll.showRect(cursorRectangle)
                }
                Row {
                    id: runningRow
                    visible: card.body === CardBody.Running
                    spacing: 4
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: runningText.implicitHeight * 1.4
                        height: width
                        Spinner {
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
                        text: card.runningLine
                        font: Theme.body
                        color: Theme.secondary
                    }
                }
                Text {
                    id: message
                    objectName: "bodyMessage"
                    visible: card.body === CardBody.Waiting || card.body === CardBody.None || card.body === CardBody.Stopped
                    text: card.body === CardBody.Waiting ? "Waiting..." : card.body === CardBody.Stopped ? "Stopped" : "No response"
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

            ResultButton {
                id: focusButton
                objectName: "focusButton"
                visible: card.canFocus
                text: card.compactActions ? "" : "Focus"
                symbol: "arrow.up.left.and.arrow.down.right"
                style: Theme.caption
                tint: Theme.accent
                onClicked: card.focusRequested()
                Accessible.name: "Focus " + card.configName
                Accessible.description: "Show this answer alone"
                ToolTip.text: "Focus: show this answer alone"
                ToolTip.visible: hovered
                ToolTip.delay: 500
            }
            ResultButton {
                objectName: "compareButton"
                visible: card.offersCompare
                text: card.compactActions ? "" : "Compare with\u2026"
                symbol: "rectangle.split.2x1"
                style: Theme.caption
                tint: Theme.accent
                onClicked: card.compareRequested(this)
                Accessible.name: "Compare " + card.configName + " with another answer"
                ToolTip.text: "Compare with another answer"
                ToolTip.visible: hovered
                ToolTip.delay: 500
            }
            ResultButton {
                objectName: "runAgainButton"
                visible: card.offersRunAgain
                enabled: card.runAgainEnabled
                text: card.compactActions ? "" : "Run Again"
                symbol: "arrow.clockwise"
                style: Theme.caption
                tint: Theme.accent
                onClicked: card.runAgainRequested()
                Accessible.name: "Run " + card.configName + " again"
                Accessible.description: card.runAgainReason
                ToolTip.text: card.runAgainReason !== "" ? "Run Again: " + card.runAgainReason
                                                         : "Run Again: ask this model once more"
                ToolTip.visible: runAgainHover.hovered
                ToolTip.delay: 500
                // A disabled button takes no hover of its own; the reason shows all the same.
                HoverHandler {
                    id: runAgainHover
                }
            }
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
