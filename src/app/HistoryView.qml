import QtQuick
import Vorel.App

// The history screen; an empty frame until its screen lands.
Item {
    objectName: "historyView"
    property DatabaseHandle database
}
