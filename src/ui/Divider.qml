pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// A one-pixel separator line; horizontal unless `vertical` is set.
Rectangle {
    property bool vertical: false
    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: Theme.separator
}
