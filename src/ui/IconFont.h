#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Screens name icons by the symbol names of the desktop icon vocabulary ("checkmark.circle.fill");
// this maps them to glyphs of the bundled Material Icons font, so the names in the QML stay readable
// and no image files need to be kept.
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit IconFont(QObject* parent = nullptr);

    // Registers the bundled font once per process; returns its family name (empty when it failed).
    static QString family();
    // The glyph for a symbol name, or an empty string (with a warning) for a name that has no mapping.
    Q_INVOKABLE static QString glyph(const QString& symbolName);
    // Every symbol name that has a glyph.
    static QStringList symbolNames();
    static QString fontResourcePath() {
        return QStringLiteral(":/qt/qml/Vorel/UI/MaterialIcons-Regular.ttf");
    }

private:
    static const QHash<QString, char16_t>& table();
};
