/*
 * Maps each NamedColor to the lower-case name that the QML side turns into a theme colour. The
 * final return catches a value outside the listed enumerators, such as one cast from an int, and
 * gives "gray", the same fallback Theme::color uses.
 */
#include "ui/NamedColor.h"

QString colorName(NamedColor color) {
    switch (color) {
    case NamedColor::Red:
        return QStringLiteral("red");
    case NamedColor::Orange:
        return QStringLiteral("orange");
    case NamedColor::Yellow:
        return QStringLiteral("yellow");
    case NamedColor::Green:
        return QStringLiteral("green");
    case NamedColor::Mint:
        return QStringLiteral("mint");
    case NamedColor::Teal:
        return QStringLiteral("teal");
    case NamedColor::Cyan:
        return QStringLiteral("cyan");
    case NamedColor::Blue:
        return QStringLiteral("blue");
    case NamedColor::Indigo:
        return QStringLiteral("indigo");
    case NamedColor::Purple:
        return QStringLiteral("purple");
    case NamedColor::Pink:
        return QStringLiteral("pink");
    case NamedColor::Brown:
        return QStringLiteral("brown");
    case NamedColor::Gray:
        return QStringLiteral("gray");
    }
    return QStringLiteral("gray");
}
