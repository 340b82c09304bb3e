#pragma once

#include "engine/LiveResult.h"

#include <QString>

#include <optional>

// Small builders for the live entries the analysis tests feed in.
inline LiveResult completedAnswer(const QString& name, const std::optional<QString>& text,
                                  std::optional<qint64> latencyMs = std::nullopt,
                                  std::optional<qint64> outputTokens = std::nullopt) {
    LiveResult r;
    r.id = name + QStringLiteral("-id");
    r.configName = name;
    r.provider = QStringLiteral("openai");
    r.modelId = QStringLiteral("model");
    r.status = LiveResult::Status::completed;
    r.responseText = text;
    r.latencyMs = latencyMs;
    r.outputTokens = outputTokens;
    return r;
}

inline LiveResult failedAnswer(const QString& name) {
    LiveResult r = completedAnswer(name, std::nullopt, 1200);
    r.status = LiveResult::Status::failed;
    r.errorText = QStringLiteral("HTTP 500");
    r.inputTokens = 12;
    return r;
}

inline LiveResult judgeSummary(const QString& text) {
    LiveResult r = completedAnswer(QStringLiteral("Judge (Summary)"), text, 3000, 400);
    r.isSummary = true;
    return r;
}
