pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// A filled circle, e.g. a provider colour or a key status.
Rectangle {
    property real diameter: 8
    implicitWidth: diameter
    implicitHeight: diameter
    radius: diameter / 2
    color: Theme.gray
}
