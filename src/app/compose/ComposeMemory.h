#pragma once

#include <QSet>
#include <QString>
#include <optional>

class DatabaseTransaction;

// What the compose screen keeps across starts, in the settings table: the judge the user chose, the
// "Summarize & Compare" switch and the selected models. Each part is absent until it was first set.
struct ComposeMemory {
    std::optional<QString> judgeConfigId;
    std::optional<bool> summarizerEnabled;
    std::optional<QSet<QString>> selectedConfigIds;
    // "Stream answers", on until turned off.
    bool streamAnswers = true;
    // "Hide model names from the judge" and "Judge twice, in reversed order", off until turned on.
    bool judgeHidesNames = false;
    bool judgeTwice = false;

    static ComposeMemory read(DatabaseTransaction& db);
    static void writeJudge(const QString& configId, DatabaseTransaction& db);
    static void writeSummarizerEnabled(bool enabled, DatabaseTransaction& db);
    static void writeSelection(const QSet<QString>& configIds, DatabaseTransaction& db);
    static void writeJudgeHidesNames(bool on, DatabaseTransaction& db);
    static void writeJudgeTwice(bool on, DatabaseTransaction& db);

    static const QString judgeKey;
    static const QString summarizerKey;
    static const QString selectionKey;
    static const QString hideNamesKey;
    static const QString judgeTwiceKey;
};
