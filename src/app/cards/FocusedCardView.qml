pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// One card of the strip alone, as wide as the strip: a bar with Previous, where the card stands, Next and
// the way back to all cards, then the card. The left and right arrows step through the cards in strip
// order, Escape goes back; the card's own text keeps its arrows for selecting.
FocusScope {
    id: view
    objectName: "focusedCardView"
    property StripFocus reader
    property ComparisonCardStripModel strip
    property var results: null
    property RunAgainController rerun: null
    signal compareRequested(int row, Item anchor)

    Keys.onLeftPressed: view.reader.previous()
    Keys.onRightPressed: view.reader.next()
    Keys.onEscapePressed: view.reader.close()

    Accessible.role: Accessible.Pane
    Accessible.name: view.reader ? view.reader.title + ", card " + view.reader.position : ""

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
                objectName: "focusPreviousButton"
                text: "Previous"
                symbol: "chevron.left"
                bordered: true
                enabled: view.reader && view.reader.hasPrevious
                Accessible.name: "Previous card"
                onClicked: view.reader.previous()
                // At the first card the button gives way; the keys go on working in the view.
                onEnabledChanged: if (!enabled && !view.activeFocus && view.visible) view.forceActiveFocus()
            }
            Text {
                objectName: "focusPositionText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: view.reader ? view.reader.position : ""
                font: Theme.monospaced(Theme.caption)
                color: Theme.secondary
            }
            ResultButton {
                objectName: "focusNextButton"
                text: "Next"
                symbol: "chevron.right"
                bordered: true
                enabled: view.reader && view.reader.hasNext
                Accessible.name: "Next card"
                onClicked: view.reader.next()
                onEnabledChanged: if (!enabled && !view.activeFocus && view.visible) view.forceActiveFocus()
            }
            ElidedPlainText {
                Layout.fillWidth: true
                text: view.reader ? view.reader.title : ""
                font: Theme.subheadline
                color: Theme.secondary
            }
            ResultButton {
                objectName: "focusCloseButton"
                text: "All Cards"
                symbol: "xmark"
                bordered: true
                Accessible.name: "Back to all cards"
                onClicked: view.reader.close()
            }
        }

        // One slot per card, so the shown card keeps its place while answers arrive; only the shown one
        // is built.
        Item {
            id: area
            objectName: "focusedCardArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 12

            Repeater {
                model: view.strip
                delegate: StripCard {
                    strip: view.strip
                    results: view.results
                    alone: true
                    chosen: index === (view.reader ? view.reader.row : -1)
                    visible: chosen
                    rerun: view.rerun
                    answerCount: view.reader ? view.reader.answerCount : 0
                    onCompareRequested: (row, anchor) => view.compareRequested(row, anchor)
                    width: area.width
                    height: area.height
                }
            }
        }
    }
}
