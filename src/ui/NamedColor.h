#pragma once

#include <QString>

// The named colours of the shared theme. The analysis decides which named colour a mark gets; the QML
// side turns the name into the theme's concrete colour, so no colour value is fixed here.
enum class NamedColor {
    Red,
    Orange,
    Yellow,
    Green,
    Mint,
    Teal,
    Cyan,
    Blue,
    Indigo,
    Purple,
    Pink,
    Brown,
    Gray
};

QString colorName(NamedColor color);

// A named colour with the opacity it is drawn at.
struct Tint {
    NamedColor color;
    double opacity;
    bool operator==(const Tint&) const = default;
};
