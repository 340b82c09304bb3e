#pragma once

#include "store/AppDatabase.h"
#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"

#include <QList>
#include <QUuid>

// Stored runs and results as the engine leaves them, written straight into a store.
namespace HistorySeed {

inline QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

inline ComparisonRun run(const QString& userPrompt, const QDateTime& createdAt,
                         std::optional<QString> systemPrompt = std::nullopt) {
    return ComparisonRun{newId(), std::move(systemPrompt), userPrompt, std::nullopt, createdAt};
}

inline ComparisonResult answer(const ComparisonRun& run, const QString& configName, const QString& text,
                               qint64 msAfterRun, double temperature = 0.7) {
    ComparisonResult r;
    r.id = newId();
    r.runId = run.id;
    r.configId = newId();
    r.configName = configName;
    r.provider = QStringLiteral("openai");
    r.modelId = configName.toLower();
    r.temperature = temperature;
    r.responseText = text;
    r.latencyMs = 1200 + msAfterRun;
    r.inputTokens = 40;
    r.outputTokens = 300;
    r.createdAt = run.createdAt.addMSecs(msAfterRun);
    return r;
}

inline ComparisonResult failure(const ComparisonRun& run, const QString& configName, const QString& error,
                                qint64 msAfterRun) {
    ComparisonResult r = answer(run, configName, QString(), msAfterRun);
    r.responseText.reset();
    r.errorText = error;
    r.outputTokens.reset();
    return r;
}

// The judge's stored reply still carries its scores block; hydrating finds the scores again.
inline ComparisonResult judge(const ComparisonRun& run, const QStringList& models, qint64 msAfterRun) {
    QString scores;
    for (qsizetype i = 0; i < models.size(); ++i)
        scores += QStringLiteral("%1\"%2\": [%3, %4, %5]")
                      .arg(i ? ", " : "", models[i])
                      .arg(5 + i)
                      .arg(8 - i)
                      .arg(7);
    ComparisonResult r =
        answer(run, QStringLiteral("Judge"),
               QStringLiteral("Both answers are sound; the first is more thorough.\n\n```scores\n"
                              "{\"dimensions\": [\"Accuracy\", \"Completeness\", \"Clarity\"], "
                              "\"models\": {") +
                   scores + QStringLiteral("}}\n```\n"),
               msAfterRun);
    r.isSummary = true;
    return r;
}

inline void store(AppDatabase& database, const QList<ComparisonRun>& runs,
                  const QList<ComparisonResult>& results) {
    database.dbQueue().write([&](DatabaseTransaction& db) {
        for (const ComparisonRun& r : runs)
            r.insert(db);
        for (const ComparisonResult& r : results)
            r.insert(db);
    });
}

} // namespace HistorySeed
