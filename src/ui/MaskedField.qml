pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A masked text field for secrets. Qt does not pass a masked field's Accessible.name on, so the name a
// screen reader says is `spokenName`, read by MaskedFieldAccessibility, which also keeps the text itself
// from assistive technology.
TextField {
    id: control
    property string spokenName

    echoMode: TextInput.Password
    // Given though Qt hides it while masked: it makes the field accessible from the start.
    Accessible.name: spokenName

    background: FieldFrame {
        control: control
    }
}
