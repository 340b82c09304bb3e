pragma Singleton
import QtQuick

// The named fonts and colours every screen uses; screens never hard-code a size or a colour.
QtObject {
    // Text styles, largest to smallest.
    readonly property font largeTitle: Qt.font({ pixelSize: 26 })
    readonly property font title: Qt.font({ pixelSize: 22 })
    readonly property font title2: Qt.font({ pixelSize: 17 })
    readonly property font title3: Qt.font({ pixelSize: 15 })
    readonly property font headline: Qt.font({ pixelSize: 13, weight: Font.DemiBold })
    readonly property font subheadline: Qt.font({ pixelSize: 11 })
    readonly property font body: Qt.font({ pixelSize: 13 })
    readonly property font callout: Qt.font({ pixelSize: 12 })
    readonly property font caption: Qt.font({ pixelSize: 10 })
    readonly property font caption2: Qt.font({ pixelSize: 9 })
    readonly property string monospacedFamily: "DejaVu Sans Mono"

    // A style in bold or monospaced form, e.g. `font: Theme.bold(Theme.caption2)`.
    function bold(f) {
        return Qt.font({ pixelSize: f.pixelSize, weight: Font.Bold, family: f.family })
    }
    function monospaced(f) {
        return Qt.font({ pixelSize: f.pixelSize, weight: f.weight, family: monospacedFamily })
    }
    // Result strip: the arrow glyphs are drawn half-bold.
    function semibold(f) {
        return Qt.font({ pixelSize: f.pixelSize, weight: Font.DemiBold, family: f.family })
    }

    // Named colours.
    readonly property color red: "#ff3b30"
    readonly property color orange: "#ff9500"
    readonly property color yellow: "#ffcc00"
    readonly property color green: "#28cd41"
    readonly property color mint: "#00c7be"
    readonly property color teal: "#30b0c7"
    readonly property color cyan: "#32ade6"
    readonly property color blue: "#007aff"
    readonly property color indigo: "#5856d6"
    readonly property color purple: "#af52de"
    readonly property color pink: "#ff2d55"
    readonly property color brown: "#a2845e"
    readonly property color gray: "#8e8e93"
    // The base colours follow the application palette, so the desktop's dark scheme darkens every
    // screen; text shades are the palette's text blended into its window colour. The named hues above
    // stay fixed: they read on light and dark backgrounds alike.
    readonly property SystemPalette palette: SystemPalette {
        colorGroup: SystemPalette.Active
    }
    readonly property bool isDark: palette.window.hslLightness < 0.5
    readonly property color primary: blend(palette.windowText, palette.window, 0.1)
    readonly property color secondary: blend(palette.windowText, palette.window, 0.45)
    readonly property color tertiary: blend(palette.windowText, palette.window, 0.65)
    readonly property color accent: blue
    readonly property color separator: blend(palette.windowText, palette.window, 0.82)
    readonly property color windowBackground: palette.window
    readonly property color controlBackground: palette.base
    readonly property color textBackground: palette.base
    readonly property color selection: Qt.rgba(0, 0.478, 1, 0.12)
    readonly property color clear: "transparent"
    // Laid over a window behind a modal sheet; dark in either scheme.
    readonly property color dim: Qt.rgba(0, 0, 0, 0.3)
    // Text and symbols on an accent-filled background (compose screen tiles).
    readonly property color accentText: "#ffffff"
    // Result strip: the translucent discs of the floating arrow buttons and their drop shadow.
    readonly property color thinMaterial: opacity(controlBackground, 0.72)
    readonly property color thickMaterial: opacity(controlBackground, 0.9)
    readonly property color shadow: Qt.rgba(0, 0, 0, 0.15)

    // `fg` with the fraction `towards` of `bg` mixed in.
    function blend(fg, bg, towards) {
        return Qt.tint(bg, Qt.rgba(fg.r, fg.g, fg.b, 1 - towards))
    }

    // A colour at the given opacity, e.g. a badge's background `Theme.opacity(Theme.purple, 0.2)`.
    function opacity(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    // Spacing the layouts share.
    readonly property int padding: 12
    readonly property int cornerRadius: 8
}
