#pragma once

#include <LiveResult.h>

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

// Follows a list model of live results (one row per entry, one role per field, roles named after the
// fields) and reads it back as LiveResult values. The views take their input from here, so they work with
// whatever model the screens hold, live or rebuilt from history.
class LiveResultSource : public QObject {
    Q_OBJECT

public:
    explicit LiveResultSource(QObject* parent = nullptr);

    QAbstractItemModel* model() const { return m_model; }
    // Starts following `model` (null: no results).
    void setModel(QAbstractItemModel* model);
    // Fixed entries, for callers that hold the values themselves; stops following any model.
    void setEntries(const QList<LiveResult>& entries);

    QList<LiveResult> entries() const;

    static QList<LiveResult> read(const QAbstractItemModel* model);
    // {dimensions: [...], models: [{name, scores: [...]}]}, as a map or a script object.
    static std::optional<QualityScores> scoresFromVariant(const QVariant& value);

signals:
    // The entries changed: at once for setModel and setEntries; for changes inside the followed model,
    // once on the next turn of the event loop however many came, since a finished call announces its
    // fields one by one and a large run finishes many calls at a time.
    void changed();

private:
    void scheduleChanged();
    void emitPendingChange();

    QPointer<QAbstractItemModel> m_model;
    QList<LiveResult> m_entries;
    QList<QMetaObject::Connection> m_connections;
    bool m_changePending = false;
};
