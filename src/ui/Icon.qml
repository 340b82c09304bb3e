pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// An icon named by its symbol name ("checkmark.circle.fill"), drawn from the bundled icon font at the
// size of a named text style.
Text {
    id: icon
    property string name
    property font style: Theme.body

    text: IconFont.glyph(name)
    color: Theme.primary
    font.family: IconFont.family
    font.pixelSize: Math.round(style.pixelSize * 1.25)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // Icons are decoration: the control they sit in carries the name a screen reader says.
    Accessible.ignored: true
}
