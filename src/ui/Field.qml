pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A one-line text field with an edge that reads on every palette (see FieldFrame).
TextField {
    id: control

    background: FieldFrame {
        control: control
    }
}
