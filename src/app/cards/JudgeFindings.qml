pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorel.UI

// What the judge card says about its verdict, above its reply: that the judge is one of the judged, how
// far two orders agree, why the verdict stands on less than was asked, and on demand the scores each
// order gave. Every text comes from ResultCardFields.judgeFindings; names are shown as written.
ColumnLayout {
    id: panel
    // {warning, agreement, note, titles, dimensions, rows: [{name, cells}]}, or null.
    property var findings: null
    property bool expanded: false

    readonly property string warning: findings ? findings.warning : ""
    readonly property string agreement: findings ? findings.agreement : ""
    readonly property string note: findings ? findings.note : ""
    readonly property var titles: findings ? findings.titles : []
    readonly property var dimensions: findings ? findings.dimensions : []
    readonly property var rows: findings ? findings.rows : []
    readonly property bool hasTable: rows.length > 0 && dimensions.length > 0

    visible: warning !== "" || agreement !== "" || note !== "" || hasTable
    spacing: 4

    RowLayout {
        visible: panel.warning !== ""
        Layout.fillWidth: true
        spacing: 6
        Icon {
            name: "exclamationmark.triangle.fill"
            style: Theme.caption
            color: Theme.orange
        }
        Text {
            objectName: "judgeWarning"
            Layout.fillWidth: true
            text: panel.warning
            wrapMode: Text.Wrap
            font: Theme.caption
            color: Theme.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        objectName: "judgeAgreement"
        visible: panel.agreement !== ""
        Layout.fillWidth: true
        text: panel.agreement
        wrapMode: Text.Wrap
        font: Theme.caption
        color: Theme.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "judgeNote"
        visible: panel.note !== ""
        Layout.fillWidth: true
        text: panel.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.caption
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    PlainTextButton {
        objectName: "judgePassesButton"
        visible: panel.hasTable
        text: panel.expanded ? "Hide the scores of each order" : "Show the scores of each order"
        symbol: panel.expanded ? "chevron.down" : "chevron.right"
        style: Theme.caption
        onClicked: panel.expanded = !panel.expanded
    }
    ColumnLayout {
        objectName: "judgePassTable"
        visible: panel.hasTable && panel.expanded
        Layout.fillWidth: true
        spacing: 2

        Text {
            Layout.fillWidth: true
            text: "Each cell: " + panel.titles.join(" / ").toLowerCase()
            wrapMode: Text.Wrap
            font: Theme.caption
            color: Theme.secondary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Item {
                Layout.preferredWidth: panel.width * 0.28
            }
            Repeater {
                model: panel.dimensions
                ElidedPlainText {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: modelData
                    font: Theme.caption
                    color: Theme.secondary
                }
            }
        }
        Repeater {
            model: panel.rows
            RowLayout {
                id: scoreRow
                required property var modelData
                Layout.fillWidth: true
                spacing: 4
                Accessible.role: Accessible.Row
                Accessible.name: modelData.name + ": " + modelData.cells.map(
                                     (cell, i) => panel.dimensions[i] + " " + cell).join(", ")
                ElidedPlainText {
                    Layout.preferredWidth: panel.width * 0.28
                    text: scoreRow.modelData.name
                    font: Theme.caption
                    color: Theme.primary
                }
                Repeater {
                    model: scoreRow.modelData.cells
                    Text {
                        required property string modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: modelData
                        elide: Text.ElideRight
                        font: Theme.monospaced(Theme.caption)
                        color: Theme.primary
                    }
                }
            }
        }
    }
}
