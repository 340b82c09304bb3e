pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorel.UI

// The label in front of a form field.
Text {
    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
    font: Theme.body
    color: Theme.primary
}
