#pragma once

#include "NamedColor.h"

#include <QColor>
#include <QFont>
#include <QObject>

// Reads named fonts and colours from the shared Theme object handed over by the QML side.
namespace ThemeLookup {

QColor color(const QObject* theme, const char* name, const QColor& fallback);
QColor color(const QObject* theme, NamedColor named);
QFont font(const QObject* theme, const char* name, const QFont& fallback = QFont());
QString string(const QObject* theme, const char* name, const QString& fallback);

} // namespace ThemeLookup
