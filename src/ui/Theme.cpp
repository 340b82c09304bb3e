/*
 * Keeps one copy of the application palette and derives the theme's palette-based colours, field
 * edge and fonts from it. The shared instance watches the application object for palette-change
 * events, refreshes the copy and emits paletteChanged, so QML bindings on the NOTIFY properties
 * re-read. The static helpers (blend, opacity, contrastRatio, the font variants) read no state and
 * serve QML and C++ alike. fieldBorder ties them together by stepping blend until contrastRatio
 * passes.
 */
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>

#include <algorithm>
#include <cmath>

// The palette is copied before the filter is installed, so the first change event has a baseline
// to compare with. With no application object yet, no filter is installed and the copy never
// updates.
Theme::Theme(QObject* parent) : QObject(parent), m_palette(QGuiApplication::palette()) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

Theme* Theme::instance() {
    // Built on the first call and parented to the application object, so it is destroyed with the
    // application rather than by any engine.
    static Theme* const theme = new Theme(QCoreApplication::instance());
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = instance();
    // Every engine shares the one object; none of them may delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// Only a palette change sent to the application object counts. Comparing with the stored copy
// avoids a signal, and a re-read of every binding, when the palette comes back equal. The base
// filter's result lets the event go on to the application.
bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        const QPalette palette = QGuiApplication::palette();
        if (palette != m_palette) {
            m_palette = palette;
            emit paletteChanged();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool Theme::isDark() const {
    return windowColor().lightnessF() < 0.5;
}

// Same order and same gray fallback as colorName, so a name and its colour always agree.
QColor Theme::color(NamedColor named) {
    switch (named) {
    case NamedColor::Red:
        return red();
    case NamedColor::Orange:
        return orange();
    case NamedColor::Yellow:
        return yellow();
    case NamedColor::Green:
        return green();
    case NamedColor::Mint:
        return mint();
    case NamedColor::Teal:
        return teal();
    case NamedColor::Cyan:
        return cyan();
    case NamedColor::Blue:
        return blue();
    case NamedColor::Indigo:
        return indigo();
    case NamedColor::Purple:
        return purple();
    case NamedColor::Pink:
        return pink();
    case NamedColor::Brown:
        return brown();
    case NamedColor::Gray:
        return gray();
    }
    return gray();
}

// A default QFont takes the application's default family, so every style follows the desktop font
// and sets only the size and weight.
QFont Theme::sized(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Only pixel size, weight and family carry over; italics, spacing and other settings of the given
// font are dropped.
QFont Theme::bold(const QFont& font) {
    QFont result = sized(font.pixelSize(), QFont::Bold);
    result.setFamily(font.family());
    return result;
}

QFont Theme::semibold(const QFont& font) {
    QFont result = sized(font.pixelSize(), QFont::DemiBold);
    result.setFamily(font.family());
    return result;
}

QFont Theme::monospaced(const QFont& font) {
    QFont result = sized(font.pixelSize(), font.weight());
    result.setFamily(monospacedFamily());
    return result;
}

// A straight per-channel mix in sRGB, with fg taken as opaque: fg's alpha is ignored. E.g. towards
// 0.45 keeps 55% of the text and 45% of the window; over a fully transparent bg at 0.5 the result
// is half opaque.
QColor Theme::blend(const QColor& fg, const QColor& bg, double towards) {
    const double keep = 1.0 - towards;
    return QColor::fromRgbF(
        float(fg.redF() * keep + bg.redF() * towards), float(fg.greenF() * keep + bg.greenF() * towards),
        float(fg.blueF() * keep + bg.blueF() * towards), float(keep + towards * bg.alphaF()));
}

// WCAG relative luminance from linearised channels; alpha is ignored. Black on white gives (1 +
// 0.05) / (0 + 0.05) = 21.
double Theme::contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// step 19 is 95% base and 5% text; each lower step moves 5% towards the text, and step 0 is the
// text itself.
QColor Theme::fieldBorder() const {
    const QColor base = controlBackground();
    const QColor text = m_palette.color(QPalette::Active, QPalette::Text);
    // From the base towards the text in small steps: the first shade that passes on both backgrounds,
    // so the edge is as quiet as the contrast allows.
    for (int step = 19; step >= 0; --step) {
        const QColor shade = blend(text, base, step / 20.0);
        if (contrastRatio(shade, base) >= 3.0 && contrastRatio(shade, windowColor()) >= 3.0)
            return shade;
    }
    // Reached only when even the pure text colour falls short of 3:1 on one of the two
    // backgrounds.
    return text;
}

// Replaces the alpha rather than scaling it: a colour already at 0.5 alpha given 0.2 ends at 0.2.
QColor Theme::opacity(const QColor& color, double alpha) {
    QColor result = color;
    result.setAlphaF(float(alpha));
    return result;
}
