#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// A section where API keys are typed before they are stored. Whoever moves the user away from it asks
// first (LeaveGuard) while a typed key is not stored yet.
class KeyDrafts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The API key sections' view models")
    Q_PROPERTY(bool hasUnsavedKeys READ hasUnsavedKeys NOTIFY unsavedKeysChanged)

public:
    using QObject::QObject;

    virtual bool hasUnsavedKeys() const = 0;
    // Stores every key not stored yet; false when that failed, and the typed text is kept.
    Q_INVOKABLE virtual bool saveUnsavedKeys() = 0;

signals:
    void unsavedKeysChanged();
};
