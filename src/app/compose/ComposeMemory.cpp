#include "app/compose/ComposeMemory.h"

#include "store/AppSetting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

const QString ComposeMemory::judgeKey = QStringLiteral("compose-judge-config-id");
const QString ComposeMemory::summarizerKey = QStringLiteral("compose-summarize-enabled");
const QString ComposeMemory::selectionKey = QStringLiteral("compose-selected-config-ids");
const QString ComposeMemory::hideNamesKey = QStringLiteral("compose-judge-hide-names");
const QString ComposeMemory::judgeTwiceKey = QStringLiteral("compose-judge-two-orders");

ComposeMemory ComposeMemory::read(DatabaseTransaction& db) {
    ComposeMemory memory;
    if (const auto judge = AppSetting::getValue(judgeKey, db); judge && !judge->isEmpty())
        memory.judgeConfigId = *judge;
    if (const auto on = AppSetting::getValue(summarizerKey, db))
        memory.summarizerEnabled = *on != QStringLiteral("false");
    if (const auto ids = AppSetting::getValue(selectionKey, db)) {
        // A value that is not a JSON array of strings (edited by hand, say) selects nothing.
        QSet<QString> selected;
        for (const QJsonValue& id : QJsonDocument::fromJson(ids->toUtf8()).array())
            if (id.isString())
                selected.insert(id.toString());
        memory.selectedConfigIds = selected;
    }
    memory.streamAnswers = AppSetting::streamAnswers(db);
    memory.judgeHidesNames = AppSetting::getValue(hideNamesKey, db) == QStringLiteral("true");
    memory.judgeTwice = AppSetting::getValue(judgeTwiceKey, db) == QStringLiteral("true");
    return memory;
}

void ComposeMemory::writeJudge(const QString& configId, DatabaseTransaction& db) {
    AppSetting::setValue(configId, judgeKey, db);
}

void ComposeMemory::writeSummarizerEnabled(bool enabled, DatabaseTransaction& db) {
    AppSetting::setValue(enabled ? QStringLiteral("true") : QStringLiteral("false"), summarizerKey, db);
}

void ComposeMemory::writeSelection(const QSet<QString>& configIds, DatabaseTransaction& db) {
    // Sorted, so the same selection is always stored as the same text.
    QStringList ids(configIds.cbegin(), configIds.cend());
    std::sort(ids.begin(), ids.end());
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    AppSetting::setValue(QString::fromUtf8(json), selectionKey, db);
}

void ComposeMemory::writeJudgeHidesNames(bool on, DatabaseTransaction& db) {
    AppSetting::setValue(on ? QStringLiteral("true") : QStringLiteral("false"), hideNamesKey, db);
}

void ComposeMemory::writeJudgeTwice(bool on, DatabaseTransaction& db) {
    AppSetting::setValue(on ? QStringLiteral("true") : QStringLiteral("false"), judgeTwiceKey, db);
}
