#include "store/ModelCapabilities.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace {

struct Table {
    QList<ModelCapabilityRule> rules;
    QHash<QString, QString> sources;
};

QStringList strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString().toLower();
    return list;
}

const Table& table() {
    static const Table loaded = [] {
        Table t;
        QFile file(QStringLiteral(":/vorel/store/model-capabilities.json"));
        // The file is compiled in; a table that cannot be read is a build fault, and the models are then
        // sent as if no rule knew them.
        if (!file.open(QIODevice::ReadOnly))
            return t;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject sources = root.value(QLatin1String("sources")).toObject();
        for (auto it = sources.begin(); it != sources.end(); ++it)
            t.sources.insert(it.key(), it.value().toString());
        for (const QJsonValue& value : root.value(QLatin1String("rules")).toArray()) {
            const QJsonObject o = value.toObject();
            ModelCapabilityRule rule;
            rule.families = strings(o.value(QLatin1String("families")));
            rule.match = o.value(QLatin1String("match")).toString();
            rule.providers = strings(o.value(QLatin1String("providers")));
            rule.grants.reasoning = o.value(QLatin1String("reasoning")).toBool();
            rule.grants.fixedTemperature = o.value(QLatin1String("temperature")).toString() == "omit";
            rule.grants.maxCompletionTokens =
                o.value(QLatin1String("maxTokensMember")).toString() == "max_completion_tokens";
            rule.grants.responsesOnly = o.value(QLatin1String("dialect")).toString() == "responses";
            rule.grants.adaptiveThinking = o.value(QLatin1String("thinking")).toString() == "adaptive";
            rule.source = o.value(QLatin1String("source")).toString();
            rule.date = o.value(QLatin1String("date")).toString();
            rule.says = o.value(QLatin1String("says")).toString();
            t.rules << rule;
        }
        return t;
    }();
    return loaded;
}

// "openai/gpt-5" on OpenRouter, "models/o3" elsewhere: the family is what follows the last slash.
QString bareId(const QString& modelId) {
    const QString lowered = modelId.trimmed().toLower();
    return lowered.mid(lowered.lastIndexOf(QLatin1Char('/')) + 1);
}

// "-2025-08-07" (OpenAI) or "-20251001" (Anthropic).
bool isDateSuffix(QStringView rest) {
    static const QRegularExpression date(QStringLiteral("^-(\\d{4}-\\d{2}-\\d{2}|\\d{8})$"));
    return date.match(rest).hasMatch();
}

} // namespace

bool ModelCapabilities::matches(const QString& family, const QString& match, const QString& modelId) {
    const QString id = bareId(modelId);
    const QString f = family.toLower();
    if (f.isEmpty())
        return false;
    if (match == QLatin1String("contains"))
        return id.contains(f);
    if (id == f)
        return true;
    if (!id.startsWith(f))
        return false;
    const QStringView rest = QStringView(id).mid(f.size());
    if (match == QLatin1String("dated"))
        return isDateSuffix(rest);
    return rest.startsWith(QLatin1Char('-'));
}

ModelCapabilities ModelCapabilities::of(const QString& provider, const QString& modelId) {
    ModelCapabilities result;
    const QString p = provider.toLower();
    for (const ModelCapabilityRule& rule : table().rules) {
        if (!rule.providers.isEmpty() && !rule.providers.contains(p))
            continue;
        const bool hit = std::any_of(rule.families.begin(), rule.families.end(),
                                     [&](const QString& f) { return matches(f, rule.match, modelId); });
        if (!hit)
            continue;
        result.reasoning |= rule.grants.reasoning;
        result.fixedTemperature |= rule.grants.fixedTemperature;
        result.maxCompletionTokens |= rule.grants.maxCompletionTokens;
        result.responsesOnly |= rule.grants.responsesOnly;
        result.adaptiveThinking |= rule.grants.adaptiveThinking;
    }
    return result;
}

const QList<ModelCapabilityRule>& ModelCapabilities::rules() {
    return table().rules;
}

QString ModelCapabilities::sourceCitation(const QString& source) {
    return table().sources.value(source);
}
