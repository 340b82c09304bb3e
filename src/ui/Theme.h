#pragma once

#include "ui/NamedColor.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The named fonts and colours every screen uses; screens never hard-code a size or a colour. One object
// serves QML (as the `Theme` singleton) and the C++ painters and the Markdown builder alike. The base
// colours follow the application palette, so the desktop's dark scheme darkens every screen; text shades
// are the palette's text blended into its window colour. The named hues stay fixed: they read on light and
// dark backgrounds alike.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Text styles, largest to smallest.
    Q_PROPERTY(QFont largeTitle READ largeTitle CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont title2 READ title2 CONSTANT)
    Q_PROPERTY(QFont title3 READ title3 CONSTANT)
    Q_PROPERTY(QFont headline READ headline CONSTANT)
    Q_PROPERTY(QFont subheadline READ subheadline CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont callout READ callout CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont caption2 READ caption2 CONSTANT)
    Q_PROPERTY(QString monospacedFamily READ monospacedFamily CONSTANT)

    // Named hues.
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor mint READ mint CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor cyan READ cyan CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor indigo READ indigo CONSTANT)
    Q_PROPERTY(QColor purple READ purple CONSTANT)
    Q_PROPERTY(QColor pink READ pink CONSTANT)
    Q_PROPERTY(QColor brown READ brown CONSTANT)
    Q_PROPERTY(QColor gray READ gray CONSTANT)

    // Base colours, from the palette.
    Q_PROPERTY(bool isDark READ isDark NOTIFY paletteChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY paletteChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY paletteChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor separator READ separator NOTIFY paletteChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QColor clear READ clear CONSTANT)
    // Laid over a window behind a modal sheet; dark in either scheme.
    Q_PROPERTY(QColor dim READ dim CONSTANT)
    // Text and symbols on a filled, saturated background (accent tiles, heat-map cells).
    Q_PROPERTY(QColor accentText READ accentText CONSTANT)
    // Result strip: the translucent discs of the floating arrow buttons and their drop shadow.
    Q_PROPERTY(QColor thinMaterial READ thinMaterial NOTIFY paletteChanged)
    Q_PROPERTY(QColor thickMaterial READ thickMaterial NOTIFY paletteChanged)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)

    // The edge of text fields and checkboxes: the palette's text mixed into its base just enough to stand
    // out 3:1 from both the base and the window (WCAG's contrast for the parts of a control). The style's
    // own edge is the window colour darkened, which all but vanishes on a dark palette.
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY paletteChanged)
    // A filled button that cannot be pressed: the palette's disabled button and button-text roles.
    Q_PROPERTY(QColor disabledFill READ disabledFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor disabledText READ disabledText NOTIFY paletteChanged)

    // Spacing the layouts share.
    Q_PROPERTY(int padding READ padding CONSTANT)
    Q_PROPERTY(int cornerRadius READ cornerRadius CONSTANT)

public:
    // The one theme of the application; QML's `Theme` is this object.
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    static QFont largeTitle() { return sized(26); }
    static QFont title() { return sized(22); }
    static QFont title2() { return sized(17); }
    static QFont title3() { return sized(15); }
    static QFont headline() { return sized(13, QFont::DemiBold); }
    static QFont subheadline() { return sized(11); }
    static QFont body() { return sized(13); }
    static QFont callout() { return sized(12); }
    static QFont caption() { return sized(10); }
    static QFont caption2() { return sized(9); }
    static QString monospacedFamily() { return QStringLiteral("DejaVu Sans Mono"); }

    static QColor red() { return QColor(0xff, 0x3b, 0x30); }
    static QColor orange() { return QColor(0xff, 0x95, 0x00); }
    static QColor yellow() { return QColor(0xff, 0xcc, 0x00); }
    static QColor green() { return QColor(0x28, 0xcd, 0x41); }
    static QColor mint() { return QColor(0x00, 0xc7, 0xbe); }
    static QColor teal() { return QColor(0x30, 0xb0, 0xc7); }
    static QColor cyan() { return QColor(0x32, 0xad, 0xe6); }
    static QColor blue() { return QColor(0x00, 0x7a, 0xff); }
    static QColor indigo() { return QColor(0x58, 0x56, 0xd6); }
    static QColor purple() { return QColor(0xaf, 0x52, 0xde); }
    static QColor pink() { return QColor(0xff, 0x2d, 0x55); }
    static QColor brown() { return QColor(0xa2, 0x84, 0x5e); }
    static QColor gray() { return QColor(0x8e, 0x8e, 0x93); }
    static QColor color(NamedColor named);

    bool isDark() const;
    QColor primary() const { return blend(textColor(), windowColor(), 0.1); }
    QColor secondary() const { return blend(textColor(), windowColor(), 0.45); }
    QColor tertiary() const { return blend(textColor(), windowColor(), 0.65); }
    static QColor accent() { return blue(); }
    QColor separator() const { return blend(textColor(), windowColor(), 0.82); }
    QColor windowBackground() const { return windowColor(); }
    QColor controlBackground() const { return m_palette.color(QPalette::Active, QPalette::Base); }
    QColor textBackground() const { return controlBackground(); }
    static QColor selection() { return QColor::fromRgbF(0, 0.478f, 1, 0.12f); }
    static QColor clear() { return QColor(Qt::transparent); }
    static QColor dim() { return QColor::fromRgbF(0, 0, 0, 0.3f); }
    static QColor accentText() { return QColor(Qt::white); }
    QColor thinMaterial() const { return opacity(controlBackground(), 0.72); }
    QColor thickMaterial() const { return opacity(controlBackground(), 0.9); }
    static QColor shadow() { return QColor::fromRgbF(0, 0, 0, 0.15f); }
    QColor fieldBorder() const;
    QColor disabledFill() const { return m_palette.color(QPalette::Disabled, QPalette::Button); }
    QColor disabledText() const { return m_palette.color(QPalette::Disabled, QPalette::ButtonText); }
    static int padding() { return 12; }
    static int cornerRadius() { return 8; }

    // A style in bold, half-bold or monospaced form, e.g. `font: Theme.bold(Theme.caption2)`.
    Q_INVOKABLE static QFont bold(const QFont& font);
    Q_INVOKABLE static QFont semibold(const QFont& font);
    Q_INVOKABLE static QFont monospaced(const QFont& font);
    // `fg` with the fraction `towards` of `bg` mixed in.
    Q_INVOKABLE static QColor blend(const QColor& fg, const QColor& bg, double towards);
    // A colour at the given opacity, e.g. a badge's background `Theme.opacity(Theme.purple, 0.2)`.
    Q_INVOKABLE static QColor opacity(const QColor& color, double alpha);
    // WCAG 2 contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
    Q_INVOKABLE static double contrastRatio(const QColor& a, const QColor& b);

signals:
    void paletteChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Theme(QObject* parent = nullptr);
    static QFont sized(int pixelSize, QFont::Weight weight = QFont::Normal);
    QColor windowColor() const { return m_palette.color(QPalette::Active, QPalette::Window); }
    QColor textColor() const { return m_palette.color(QPalette::Active, QPalette::WindowText); }

    QPalette m_palette;
};
