#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class DatabaseTransaction;

// One prompt sent to many models.
struct ComparisonRun {
    QString id;
    std::optional<QString> systemPrompt;
    QString userPrompt;
    std::optional<QString> context;
    QDateTime createdAt;

    static QList<ComparisonRun> allOrdered(DatabaseTransaction& db); // newest first
    // Newest first, only those matching `search` (all when it is empty), at most `limit` (all when < 0).
    static QList<ComparisonRun> newestMatching(DatabaseTransaction& db, const QString& search,
                                               qsizetype limit);
    static std::optional<ComparisonRun> fetchOne(DatabaseTransaction& db, const QString& id);
    void insert(DatabaseTransaction& db) const;
    // Deletes the run and its results; returns whether a run of that id was there.
    static bool deleteOne(DatabaseTransaction& db, const QString& id);

    // Whether the user or the system prompt contains `text`, ignoring case: the History search.
    bool matches(const QString& text) const;
};
