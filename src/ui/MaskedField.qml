import QtQuick
import QtQuick.Controls

// A masked text field for secrets. Qt does not pass a masked field's Accessible.name on, so the name a
// screen reader says is `spokenName`, read by MaskedFieldAccessibility, which also keeps the text itself
// from assistive technology.
TextField {
    property string spokenName

    echoMode: TextInput.Password
}
