pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The modal alert of the application: shows the presenter's current alert and reports the button
// chosen. The first button is the default and sits at the trailing end; a destructive one is red.
Popup {
    id: popup
    objectName: names + "View"
    property AlertPresenter alert
    // The start of the names of the view and its parts ("alertView", "alertMessage", ...), so that a second
    // alert view in another window is told apart.
    property string names: "alert"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20

    function sync() {
        if (alert && alert.active)
            open()
        else
            close()
    }
    Connections {
        target: popup.alert
        function onChanged() {
            popup.sync()
        }
    }
    Component.onCompleted: sync()
    // Escape dismisses the alert without a button, which no flow treats as a confirmation.
    onClosed: if (alert && alert.active) alert.answer(-1)
    onOpened: buttonRow.focusDefault()

    background: Rectangle {
        radius: 10
        color: Theme.controlBackground
        border.color: Theme.separator
    }

    // The popup's only child, so the popup takes its size. A child rather than the contentItem: the
    // controls defer building their contentItem, which ids inside it defeat.
    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        Keys.onReturnPressed: popup.alert.answer(popup.alert.defaultButton)
        Keys.onEnterPressed: popup.alert.answer(popup.alert.defaultButton)

        RowLayout {
            spacing: 14
            Icon {
                objectName: popup.names + "Symbol"
                Layout.alignment: Qt.AlignTop
                name: popup.alert ? popup.alert.symbol : "info.circle"
                style: Theme.largeTitle
                color: popup.alert ? popup.alert.tint : Theme.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    // Snapshot file names and error texts come from outside: shown as written, not as markup.
                    objectName: popup.names + "Message"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: popup.alert ? popup.alert.message : ""
                    font: Theme.headline
                    color: Theme.primary
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: popup.names + "InformativeText"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: popup.alert ? popup.alert.informativeText : ""
                    font: Theme.callout
                    color: Theme.primary
                    wrapMode: Text.Wrap
                    visible: text !== ""
                }
            }
        }

        Row {
            id: buttonRow
            Layout.alignment: Qt.AlignRight
            layoutDirection: Qt.RightToLeft
            spacing: 8

            function focusDefault() {
                const button = buttons.itemAt(popup.alert.defaultButton)
                if (button)
                    button.forceActiveFocus()
            }

            Repeater {
                id: buttons
                model: popup.alert ? popup.alert.buttons : []
                delegate: Button {
                    required property string modelData
                    required property int index
                    objectName: popup.names + "Button" + index
                    text: modelData
                    font: Theme.body
                    highlighted: index === popup.alert.defaultButton
                    palette.buttonText: index === popup.alert.destructiveButton ? Theme.red : Theme.primary
                    onClicked: popup.alert.answer(index)
                }
            }
        }
    }
}
