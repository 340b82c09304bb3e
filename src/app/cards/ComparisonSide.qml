pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.Analysis
import Vorel.App

// One answer of a side-by-side comparison: who answered, then the answer at full height, either as text
// with the words only it has tinted, or rendered as on its card. A failed side shows its error, an empty
// one says so. Names, errors and answers are shown as written, never as markup.
CardFrame {
    id: side
    property string name
    property color providerColor
    property int body: CardBody.None
    property string text
    property var spans: []
    property color tint
    property bool showDifferences: true
    // The answer's scrolling body, for the other side to follow.
    readonly property Flickable flick: scroll

    fill: Theme.opacity(Theme.controlBackground, 0.5)
    headerFill: Theme.controlBackground
    headerHeight: header.height
    stroke: Theme.opacity(Theme.secondary, 0.2)

    Accessible.role: Accessible.Grouping
    Accessible.name: side.name

    function scrollBy(dy) {
        const last = Math.max(0, scroll.contentHeight - scroll.height)
        scroll.contentY = Math.max(0, Math.min(last, scroll.contentY + dy))
    }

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
                anchors.margins: 8
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Dot {
                    diameter: 10
                    color: side.providerColor.valid ? side.providerColor : Theme.purple
                }
                ElidedPlainText {
                    objectName: "sideName"
                    Layout.fillWidth: true
                    text: side.name
                    font: Theme.headline
                    color: Theme.primary
                }
                // The tint this side's own words carry, as a legend.
                Rectangle {
                    visible: side.showDifferences && side.body === CardBody.Response
                    implicitWidth: legend.implicitWidth + 10
                    implicitHeight: legend.implicitHeight + 4
                    radius: 3
                    color: side.tint
                    Text {
                        id: legend
                        anchors.centerIn: parent
                        text: "only here"
                        font: Theme.caption
                        color: Theme.primary
                    }
                }
            }
        }

        Divider {
            Layout.fillWidth: true
        }

        Flickable {
            id: scroll
            objectName: "sideBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: content.height + 24
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            // Moved by the wheel, its bar and the keys: a drag over the answer selects text.
            interactive: false
            ScrollBar.vertical: ScrollBar {
                policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            MouseArea {
                parent: scroll
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: wheel => {
                    const pixels = wheel.pixelDelta.y !== 0
                    side.scrollBy(-(pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60))
                }
            }

            Item {
                id: content
                x: 12
                y: 12
                width: scroll.width - 24
                height: side.body === CardBody.Response ? (side.showDifferences ? diffText.height : rendered.height)
                                                 : message.height

                // The answer as written, its own words tinted; only the shown form holds the text.
                TextEdit {
                    id: diffText
                    objectName: "differenceText"
                    visible: side.body === CardBody.Response && side.showDifferences
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    persistentSelection: true
                    activeFocusOnTab: visible
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: visible ? side.text : ""
                    font: Theme.body
                    color: Theme.primary
                    selectionColor: Theme.opacity(Theme.accent, 0.3)
                    selectedTextColor: Theme.primary
                    Accessible.name: side.name + " response"
                    DiffHighlighter {
                        objectName: "differenceTint"
                        document: diffText.textDocument
                        spans: side.spans
                        color: side.tint
                    }
                    FocusRing {
                        shown: diffText.activeFocus
                    }
                }
                MarkdownText {
                    id: rendered
                    objectName: "renderedText"
                    visible: side.body === CardBody.Response && !side.showDifferences
                    width: parent.width
                    source: visible ? side.text : ""
                    activeFocusOnTab: visible
                    Accessible.name: side.name + " response"
                }
                Text {
                    id: message
                    objectName: "sideMessage"
                    visible: side.body !== CardBody.Response
                    width: parent.width
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    // Only the shown form holds the text: a hidden one would lay a long answer out too.
                    text: visible ? side.text : ""
                    font: side.body === CardBody.Error ? Theme.monospaced(Theme.body) : Theme.body
                    color: side.body === CardBody.Error ? Theme.red : Theme.secondary
                }
            }
        }
    }
}
