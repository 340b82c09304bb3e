#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Db;

// One prompt sent to many models.
struct ComparisonRun {
    QString id;
    std::optional<QString> systemPrompt;
    QString userPrompt;
    std::optional<QString> context;
    QDateTime createdAt;

    static QList<ComparisonRun> allOrdered(Db& db); // newest first
    static std::optional<ComparisonRun> fetchOne(Db& db, const QString& id);
    void insert(Db& db) const;
};
