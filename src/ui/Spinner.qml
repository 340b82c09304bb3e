pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A busy indicator: a ring of eight dots, the brightest stepping round once a second with a fading trail.
// Drawn from rounded rectangles that stay in place, as the rest of the screens are: the style's own
// indicator is a turning painted picture, and a picture, or rounded shapes that turn, each make the
// graphics driver build a further kind of drawing that it then keeps for the whole session (about 1 MB
// resident with a software renderer), although the loading screen shows it only for a moment.
BusyIndicator {
    id: control

    // Declared as a child and handed over by id: the controls defer building their contentItem, which ids
    // inside it defeat.
    contentItem: ring
    Item {
        id: ring
        // The dot in the lead, as a position round the ring from 0 up to 8.
        property real phase
        implicitWidth: 28
        implicitHeight: 28
        opacity: control.running ? 1 : 0
        Behavior on opacity {
            OpacityAnimator {
                duration: 250
            }
        }
        NumberAnimation on phase {
            running: control.running && ring.visible
            from: 0
            to: 8
            duration: 1000
            loops: Animation.Infinite
        }

        Repeater {
            model: 8
            Rectangle {
                required property int index
                readonly property real size: Math.max(2, Math.round(ring.width / 6))
                readonly property real angle: index * Math.PI / 4
                // How many steps this dot trails the lead.
                readonly property int behind: (Math.floor(ring.phase) - index + 8) % 8
                width: size
                height: size
                radius: size / 2
                x: Math.round(ring.width / 2 + Math.sin(angle) * (ring.width / 2 - size) - size / 2)
                y: Math.round(ring.height / 2 - Math.cos(angle) * (ring.height / 2 - size) - size / 2)
                color: Theme.secondary
                opacity: 1 - behind / 9
            }
        }
    }
}
