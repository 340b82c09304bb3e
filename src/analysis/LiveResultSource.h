#pragma once

#include "engine/LiveResult.h"
#include "engine/LiveResultModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Follows a run's live entries and tells when any of them changed. The views read the entries as the
// engine keeps them, live or rebuilt from history, so they share its fields and status values instead of
// decoding the model's roles again.
// A chart or a heat map compares answers: it needs at least this many to say anything.
inline constexpr int minimumEntriesToChart = 2;

class LiveResultSource : public QObject {
    Q_OBJECT

public:
    explicit LiveResultSource(QObject* parent = nullptr);

    LiveResultModel* model() const { return m_model; }
    // Starts following `model` (null: no results).
    void setModel(LiveResultModel* model);
    // Fixed entries, for callers that hold the values themselves; stops following any model.
    void setEntries(const QList<LiveResult>& entries);

    const QList<LiveResult>& entries() const;

    static constexpr int refreshInterval = 200; // milliseconds

signals:
    // The entries changed: at once for setModel and setEntries. Changes inside the followed model are
    // told once on the next turn of the event loop however many came (a finished call announces its
    // fields one by one), and at most once per `refreshInterval` while they keep coming: redrawing the
    // charts and the heat map of a large run takes a frame or two, and when many calls finish together
    // their answers are shown first and the comparison follows them a moment later.
    void changed();

private:
    void detach();
    void scheduleChanged();
    void emitPendingChange();

    QPointer<LiveResultModel> m_model;
    QList<LiveResult> m_entries;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_pending; // runs while a change waits to be told
    QElapsedTimer m_sinceLastChange;
};
