pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A plain-style button showing only an icon; `text` stays available for accessibility and tests.
AbstractButton {
    id: control
    property string symbol: ""
    property font style: Theme.body
    property color tint: Theme.secondary

    padding: 2
    hoverEnabled: true
    contentItem: Icon {
        name: control.symbol
        style: control.style
        color: control.tint
        opacity: control.down ? 0.6 : (control.enabled ? 1 : 0.4)
    }
    background: Item {
        FocusRing {
            shown: control.visualFocus
        }
    }
    Accessible.name: text
    // Return acts on the focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
