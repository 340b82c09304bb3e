#pragma once

#include "app/settings/KeyDrafts.h"
#include "app/shell/AlertPresenter.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Stands between the user and a move that would drop typed API keys (another section or tab, a closed
// window): with nothing unsaved the move goes ahead at once, otherwise the user is asked to save,
// discard or stay. `leave` carries the move's target back to whoever asked.
class LeaveGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The section whose keys are at stake; none (or one already gone) means nothing to lose.
    Q_PROPERTY(KeyDrafts* keys READ keys WRITE setKeys NOTIFY keysChanged)
    Q_PROPERTY(AlertPresenter* alert READ alert CONSTANT)

public:
    enum Answer { Save, Discard, Cancel };
    Q_ENUM(Answer)

    explicit LeaveGuard(QObject* parent = nullptr);

    KeyDrafts* keys() const { return m_keys; }
    void setKeys(KeyDrafts* keys);
    AlertPresenter* alert() const { return m_alert; }

    Q_INVOKABLE void request(const QVariant& target);

signals:
    void keysChanged();
    void leave(const QVariant& target);
    // The user chose to stay, or saving failed.
    void stayed();

private:
    QPointer<KeyDrafts> m_keys;
    AlertPresenter* m_alert;
};
