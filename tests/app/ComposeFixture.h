#pragma once

#include "LoopbackServer.h"
#include "TempDataDir.h"
#include "app/compose/ComposeViewModel.h"
#include "store/AppSetting.h"
#include "store/DateCoding.h"
#include "store/LLMConfig.h"

#include "invoke/MLXInferenceService.h"
#include "store/AppDatabase.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Replies in the two dialects the compose tests meet.
inline QByteArray chatReply(const QString& text) {
    return QJsonDocument(
               QJsonObject{
                   {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", text}}}}}},
                   {"usage", QJsonObject{{"prompt_tokens", 5}, {"completion_tokens", 7}}},
               })
        .toJson(QJsonDocument::Compact);
}

inline QByteArray anthropicReply(const QString& text) {
    return QJsonDocument(QJsonObject{
                             {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
                             {"usage", QJsonObject{{"input_tokens", 5}, {"output_tokens", 7}}},
                         })
        .toJson(QJsonDocument::Compact);
}

inline QJsonObject bodyOf(const RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// A configuration as the settings screens would store it; `baseUrl` empty leaves the provider's default.
inline LLMConfig makeConfig(const QString& name, const QString& provider, const QString& modelId,
                            const QString& baseUrl = {}, int sortOrder = 0) {
    LLMConfig c;
    c.id = newRecordId();
    c.name = name;
    c.provider = provider;
    c.modelId = modelId;
    if (!baseUrl.isEmpty())
        c.baseUrl = baseUrl;
    c.sortOrder = sortOrder;
    c.createdAt = currentDatabaseDate();
    c.updatedAt = c.createdAt;
    return c;
}

inline void insertConfig(AppDatabase& db, const LLMConfig& config) {
    db.dbQueue().write([&](DatabaseTransaction& d) { config.insert(d); });
}

inline void putSetting(AppDatabase& db, const QString& key, const QString& value) {
    db.dbQueue().write([&](DatabaseTransaction& d) { AppSetting::setValue(value, key, d); });
}

// Answers every chat-completions and messages request with a reply naming its model; the judge's model
// gets a comparison that ends in scores.
inline ScriptedResponse answerByModel(const RecordedRequest& request) {
    const QString model = bodyOf(request).value("model").toString();
    if (request.path.endsWith("/messages"))
        return ScriptedResponse::json(200, anthropicReply("Judged. Answer of " + model));
    return ScriptedResponse::json(200, chatReply("Answer of " + model));
}
