pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// Two answers side by side at the strip's full height: a bar with the way back, how they differ and the
// two choices (the differences tinted or the answers rendered; scrolling together), then the two answers.
// Up, Down, Page Up and Page Down scroll (both, while they scroll together); Escape goes back.
FocusScope {
    id: view
    objectName: "answerComparisonView"
    property AnswerComparison comparison

    // Set while one side is moved to follow the other, so the move is not followed back.
    property bool following: false
    function follow(from, to) {
        if (!view.comparison || !view.comparison.syncScroll || view.following)
            return
        view.following = true
        const range = from.contentHeight - from.height
        const share = range > 0 ? from.contentY / range : 0
        to.contentY = Math.max(0, share * Math.max(0, to.contentHeight - to.height))
        view.following = false
    }
    function scrollBy(dy) {
        left.scrollBy(dy)
        if (!view.comparison.syncScroll)
            right.scrollBy(dy)
    }

    Keys.onEscapePressed: view.comparison.close()
    Keys.onUpPressed: scrollBy(-40)
    Keys.onDownPressed: scrollBy(40)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
            scrollBy((event.key === Qt.Key_PageUp ? -1 : 1) * Math.max(40, left.flick.height - 40))
            event.accepted = true
        }
    }

    Accessible.role: Accessible.Pane
    Accessible.name: view.comparison ? view.comparison.leftName + " compared with " + view.comparison.rightName : ""

    Connections {
        target: left.flick
        function onContentYChanged() { view.follow(left.flick, right.flick) }
        function onContentHeightChanged() { view.follow(left.flick, right.flick) }
    }
    Connections {
        target: right.flick
        function onContentYChanged() { view.follow(right.flick, left.flick) }
    }
    Connections {
        target: view.comparison
        function onSyncScrollChanged() { view.follow(left.flick, right.flick) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 2
            spacing: 8

            ResultButton {
                objectName: "comparisonCloseButton"
                text: "All Cards"
                symbol: "xmark"
                bordered: true
                Accessible.name: "Back to all cards"
                onClicked: view.comparison.close()
            }
            ResultButton {
                objectName: "swapSidesButton"
                text: "Swap"
                symbol: "arrow.clockwise"
                bordered: true
                Accessible.name: "Swap the two answers"
                onClicked: view.comparison.swapSides()
            }
            ElidedPlainText {
                objectName: "comparisonSummary"
                Layout.fillWidth: true
                text: view.comparison ? view.comparison.summary : ""
                font: Theme.caption
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                objectName: "comparisonModeChoice"
                spacing: 2
                Repeater {
                    model: [
                        { differences: true, title: "Differences" },
                        { differences: false, title: "Plain" }
                    ]
                    delegate: ResultButton {
                        id: mode
                        required property var modelData
                        objectName: "comparisonMode" + mode.modelData.title
                        text: mode.modelData.title
                        readonly property bool chosen: !!view.comparison
                                                       && view.comparison.showDifferences === mode.modelData.differences
                        style: chosen ? Theme.bold(Theme.caption) : Theme.caption
                        tint: chosen ? Theme.accent : Theme.secondary
                        Accessible.role: Accessible.RadioButton
                        Accessible.checkable: true
                        Accessible.checked: chosen
                        Accessible.name: mode.modelData.differences ? "Show the differences" : "Show the answers rendered"
                        onClicked: view.comparison.showDifferences = mode.modelData.differences
                    }
                }
            }
            CheckBox {
                id: syncBox
                objectName: "comparisonSyncScroll"
                text: "Scroll together"
                font: Theme.caption
                padding: 0
                checked: !!view.comparison && view.comparison.syncScroll
                onToggled: view.comparison.syncScroll = checked
                Accessible.name: "Scroll the two answers together"
                indicator: CheckBoxIndicator {
                    control: syncBox
                }
                contentItem: Text {
                    leftPadding: syncBox.indicator.width + syncBox.spacing
                    verticalAlignment: Text.AlignVCenter
                    text: syncBox.text
                    font: syncBox.font
                    color: Theme.primary
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            Layout.topMargin: 6
            spacing: 12

            ComparisonSide {
                id: left
                objectName: "comparisonLeft"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                name: view.comparison ? view.comparison.leftName : ""
                providerColor: view.comparison ? view.comparison.leftColor : "transparent"
                body: view.comparison ? view.comparison.leftBody : CardBody.None
                text: view.comparison ? view.comparison.leftText : ""
                spans: view.comparison ? view.comparison.leftSpans : []
                tint: Theme.opacity(Theme.red, 0.22)
                showDifferences: !!view.comparison && view.comparison.showDifferences
            }
            ComparisonSide {
                id: right
                objectName: "comparisonRight"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                name: view.comparison ? view.comparison.rightName : ""
                providerColor: view.comparison ? view.comparison.rightColor : "transparent"
                body: view.comparison ? view.comparison.rightBody : CardBody.None
                text: view.comparison ? view.comparison.rightText : ""
                spans: view.comparison ? view.comparison.rightSpans : []
                tint: Theme.opacity(Theme.green, 0.25)
                showDifferences: !!view.comparison && view.comparison.showDifferences
            }
        }
    }
}
