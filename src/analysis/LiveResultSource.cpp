#include "analysis/LiveResultSource.h"

LiveResultSource::LiveResultSource(QObject* parent) : QObject(parent) {}

void LiveResultSource::setModel(LiveResultModel* model) {
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_entries.clear();
    m_model = model;
    m_changePending = false;
    if (model) {
        const auto notify = [this] { scheduleChanged(); };
        m_connections = {
            connect(model, &QAbstractItemModel::dataChanged, this, notify),
            connect(model, &QAbstractItemModel::rowsInserted, this, notify),
            connect(model, &QAbstractItemModel::rowsRemoved, this, notify),
            connect(model, &QAbstractItemModel::rowsMoved, this, notify),
            connect(model, &QAbstractItemModel::modelReset, this, notify),
            connect(model, &QAbstractItemModel::layoutChanged, this, notify),
            connect(model, &QObject::destroyed, this, notify),
        };
    }
    emit changed();
}

void LiveResultSource::scheduleChanged() {
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(this, &LiveResultSource::emitPendingChange, Qt::QueuedConnection);
}

void LiveResultSource::emitPendingChange() {
    // A change made at once in between (setModel, setEntries) already told everything.
    if (!m_changePending)
        return;
    m_changePending = false;
    emit changed();
}

void LiveResultSource::setEntries(const QList<LiveResult>& entries) {
    setModel(nullptr);
    m_entries = entries;
    emit changed();
}

const QList<LiveResult>& LiveResultSource::entries() const {
    return m_model ? m_model->entries() : m_entries;
}
