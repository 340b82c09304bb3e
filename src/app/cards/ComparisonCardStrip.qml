pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI
import Vorel.App

// The answers of one run side by side: analysis cards, the judge's card and one card per model, in one
// horizontally scrolling row with a permanent scroll bar and two arrows that jump to its ends. `results`
// is the run's list model of live results (LiveResultModel), live from an engine or rebuilt from stored
// results. Which cards show, in which order and how wide is decided by ComparisonCardStripModel; a
// change of one entry reaches its card alone. Every card has its slot in the row, so the row is exactly as
// wide as its cards, but a card is only built while it is in view or close to it.
Item {
    id: root
    objectName: "cardStrip"
    property var results: null
    readonly property ComparisonCardStripModel cards: cardModel
    // Every answer's body scrolls with the one the user scrolls, when it is on (off at first, remembered).
    readonly property ScrollTogether scrollTogether: scrollSync
    ScrollTogether {
        id: scrollSync
        database: VorelApp.database
    }
    // Run Again on the model cards, where the screen offers it.
    property RunAgainController runAgain: null
    // The card opened alone, if any (Focus on a card, Return on its text).
    readonly property StripFocus reader: stripFocus

    StripFocus {
        id: stripFocus
        strip: cardModel
        onIsOpenChanged: {
            if (stripFocus.isOpen)
                focusedView.forceActiveFocus(Qt.OtherFocusReason)
            else if (!answerComparison.isOpen)
                backLater.restart()
        }
        onRowChanged: if (stripFocus.row >= 0) root.lastFocusedRow = stripFocus.row
    }
    property int lastFocusedRow: -1
    // Once the strip is shown again (its visibility follows the same change), not before.
    Timer {
        id: backLater
        interval: 0
        onTriggered: root.backToStrip()
    }
    // Back in the strip, the keyboard lands on the card that was read last.
    function backToStrip() {
        const slot = cardRepeater.itemAt(root.lastFocusedRow)
        if (slot && root.visible) {
            cardModel.revealCard(root.lastFocusedRow)
            slot.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    // Two answers side by side, the second chosen from the menu of "Compare with…".
    readonly property AnswerComparison comparison: answerComparison
    readonly property bool covered: stripFocus.isOpen || answerComparison.isOpen
    AnswerComparison {
        id: answerComparison
        strip: cardModel
        onIsOpenChanged: {
            if (answerComparison.isOpen)
                comparisonView.forceActiveFocus(Qt.OtherFocusReason)
            else if (stripFocus.isOpen)
                focusedView.forceActiveFocus(Qt.OtherFocusReason)
            else
                backLater.restart()
        }
        onLeftRowChanged: if (answerComparison.leftRow >= 0) root.lastFocusedRow = answerComparison.leftRow
    }
    // Offers the strip's other answers for the card of `row`, under `anchor` (the card's button).
    function chooseComparison(row, anchor) {
        compareMenu.fromRow = row
        compareMenu.choices = answerComparison.otherAnswers(row)
        compareMenu.popup(anchor, 0, anchor.height)
    }
    Menu {
        id: compareMenu
        objectName: "compareMenu"
        property int fromRow: -1
        property var choices: []
        Instantiator {
            model: compareMenu.choices
            delegate: MenuItem {
                id: compareChoice
                required property var modelData
                objectName: "compareChoice" + compareChoice.modelData.row
                text: compareChoice.modelData.name
                Accessible.name: "Compare with " + compareChoice.modelData.name
                contentItem: Text {
                    leftPadding: compareChoice.indicator ? compareChoice.indicator.width : 0
                    text: compareChoice.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.body
                    color: Theme.primary
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: answerComparison.open(compareMenu.fromRow, compareChoice.modelData.row)
            }
            onObjectAdded: (index, object) => compareMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => compareMenu.removeItem(object)
        }
    }

    // The strip moves by its bar, the wheel, the arrow buttons and the arrow keys, never by a drag: a
    // drag over an answer selects its text. Scrolls by `dx` points, within the row.
    function scrollBy(dx) {
        const last = Math.max(0, scroller.contentWidth - scroller.width)
        scroller.contentX = Math.max(0, Math.min(last, scroller.contentX + dx))
    }
    // A card's width and its gap: the arrow keys step this far.
    readonly property real keyStep: 120

    Keys.onLeftPressed: if (!root.covered) scrollBy(-keyStep)
    Keys.onRightPressed: if (!root.covered) scrollBy(keyStep)

    // Below the cards, so that a card body that can scroll takes the wheel first; what it leaves (and the
    // wheel over any other part of the strip) moves the strip sideways, the vertical wheel included.
    MouseArea {
        objectName: "stripWheelArea"
        anchors.fill: scroller
        visible: !root.covered
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
            const dx = pixels ? wheel.pixelDelta.x : wheel.angleDelta.x / 120 * 60
            const dy = pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60
            root.scrollBy(-(Math.abs(dx) > Math.abs(dy) ? dx : dy))
        }
    }

    ComparisonCardStripModel {
        id: cardModel
        objectName: "cardStripModel"
        results: root.results
        database: VorelApp.database
        scrollView: scroller
        viewportX: scroller.contentX - scroller.originX
        viewportWidth: scroller.width
    }

    Flickable {
        id: scroller
        objectName: "cardScroller"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: toStart.top
        anchors.bottomMargin: 2
        contentWidth: row.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        interactive: false
        clip: true
        visible: !root.covered
        ScrollBar.horizontal: bar

        Row {
            id: row
            objectName: "cardRow"
            height: scroller.height
            padding: cardModel.padding
            spacing: cardModel.spacing

            Repeater {
                id: cardRepeater
                model: cardModel
                delegate: StripCard {
                    strip: cardModel
                    reader: stripFocus
                    rerun: root.runAgain
                    together: scrollSync
                    answerCount: stripFocus.answerCount
                    onCompareRequested: (row, anchor) => root.chooseComparison(row, anchor)
                    results: root.results
                    height: Math.max(0, row.height - row.topPadding - row.bottomPadding)
                }
            }
        }
    }

    // Tabbing onto a card's control brings the whole card into view.
    FocusReveal {
        view: scroller
        orientation: Qt.Horizontal
        margin: row.spacing
    }

    // A permanent bar between the two arrows, in a band of its own below the cards: nothing of the
    // strip covers a card's text or a chart's labels.
    ScrollBar {
        id: bar
        objectName: "cardScrollBar"
        anchors.left: toStart.right
        anchors.right: sizeChoice.left
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.verticalCenter: toStart.verticalCenter
        orientation: Qt.Horizontal
        policy: ScrollBar.AlwaysOn
        visible: !root.covered
    }

    ScrollButton {
        id: toStart
        objectName: "scrollToStartButton"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        visible: !root.covered
        text: "Scroll to start"
        symbol: "chevron.left"
        onClicked: cardModel.scrollToStart()
    }
    // The model cards' width, beside the bar: narrow shows more answers side by side.
    Row {
        id: sizeChoice
        objectName: "cardSizeChoice"
        anchors.right: toEnd.left
        anchors.rightMargin: 8
        anchors.verticalCenter: toStart.verticalCenter
        visible: !root.covered
        spacing: 2
        Repeater {
            model: [
                { size: ComparisonCardStripModel.Narrow, title: "Narrow" },
                { size: ComparisonCardStripModel.Regular, title: "Regular" },
                { size: ComparisonCardStripModel.Wide, title: "Wide" }
            ]
            delegate: ResultButton {
                id: choice
                required property var modelData
                objectName: "cardSize" + choice.modelData.title
                text: choice.modelData.title
                readonly property bool chosen: cardModel.cardSize === choice.modelData.size
                style: chosen ? Theme.bold(Theme.caption) : Theme.caption
                tint: chosen ? Theme.accent : Theme.secondary
                // Read as a choice of three, the chosen one marked.
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: chosen
                Accessible.name: choice.modelData.title + " cards"
                onClicked: cardModel.cardSize = choice.modelData.size
            }
        }
    }
    ScrollButton {
        id: toEnd
        objectName: "scrollToEndButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        visible: !root.covered
        text: "Scroll to end"
        symbol: "chevron.right"
        onClicked: cardModel.scrollToEnd()
    }

    // Opened over the strip, after it, so the strip's own cards come first in the item tree.
    FocusedCardView {
        id: focusedView
        anchors.fill: parent
        visible: stripFocus.isOpen && !answerComparison.isOpen
        reader: stripFocus
        strip: cardModel
        results: root.results
        rerun: root.runAgain
        onCompareRequested: (row, anchor) => root.chooseComparison(row, anchor)
    }

    AnswerComparisonView {
        id: comparisonView
        anchors.fill: parent
        visible: answerComparison.isOpen
        comparison: answerComparison
    }
}
