pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// Flags an answer that did not end normally ("Cut off", "Refused", "Filtered" or the provider's own reason)
// next to the card's status. Its tooltip says what happened; it shows on hover and while the badge has the
// keyboard focus, so that it is reachable without a mouse.
Badge {
    id: badge
    property string tooltip

    visible: text !== ""
    tint: Theme.orange
    style: Theme.bold(Theme.caption2)
    activeFocusOnTab: visible

    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.description: tooltip

    HoverHandler {
        id: hover
    }
    FocusRing {
        shown: badge.activeFocus
    }
    ToolTip {
        objectName: "finishTip"
        visible: (hover.hovered || badge.activeFocus) && badge.tooltip !== ""
        delay: badge.activeFocus ? 0 : 500
        width: Math.min(implicitWidth, 320)
        contentItem: Text {
            textFormat: Text.PlainText
            text: badge.tooltip
            wrapMode: Text.Wrap
            font: Theme.caption
            color: Theme.primary
        }
    }
}
