#include "app/settings/LeaveGuard.h"

LeaveGuard::LeaveGuard(QObject* parent) : QObject(parent), m_alert(new AlertPresenter(this)) {}

void LeaveGuard::setKeys(KeyDrafts* keys) {
    if (m_keys == keys)
        return;
    m_keys = keys;
    emit keysChanged();
}

void LeaveGuard::request(const QVariant& target) {
    if (!m_keys || !m_keys->hasUnsavedKeys()) {
        emit leave(target);
        return;
    }
    if (m_alert->active())
        return;
    AlertPresenter::Alert ask{
        AlertPresenter::Warning,
        QStringLiteral("Save the API key you typed?"),
        QStringLiteral("A key you typed has not been saved yet. If you discard it, it is lost."),
        {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")},
        Save,
        Discard};
    m_alert->present(std::move(ask), [guard = QPointer<LeaveGuard>(this), target](int answer) {
        if (!guard)
            return;
        // The section may have gone meanwhile (a store reset, say); its keys went with it.
        const bool stored = answer == Save && (!guard->m_keys || guard->m_keys->saveUnsavedKeys());
        if (answer == Discard || stored)
            emit guard->leave(target);
        else
            emit guard->stayed();
    });
}
