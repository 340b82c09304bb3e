#include "ThemeLookup.h"

#include <QVariant>

namespace ThemeLookup {

QColor color(const QObject* theme, const char* name, const QColor& fallback) {
    if (!theme)
        return fallback;
    const QVariant value = theme->property(name);
    return value.canConvert<QColor>() && value.isValid() ? value.value<QColor>() : fallback;
}

QColor color(const QObject* theme, NamedColor named) {
    const QByteArray name = colorName(named).toLatin1();
    return color(theme, name.constData(), QColor(Qt::gray));
}

QFont font(const QObject* theme, const char* name, const QFont& fallback) {
    if (!theme)
        return fallback;
    const QVariant value = theme->property(name);
    return value.isValid() ? value.value<QFont>() : fallback;
}

QString string(const QObject* theme, const char* name, const QString& fallback) {
    if (!theme)
        return fallback;
    const QVariant value = theme->property(name);
    return value.isValid() ? value.toString() : fallback;
}

} // namespace ThemeLookup
