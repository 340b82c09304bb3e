#pragma once

#include "AwaitTask.h"
#include "LoopbackServer.h"
#include "invoke/LLMService.h"

#include <QTest>
#include <nlohmann/json.hpp>

Q_DECLARE_METATYPE(LoopbackServer::Transport)

// A key that must never show up in an error text or a log line.
inline const QString secretKey = QStringLiteral("sk-test-9f8e7d6c5b4a-SECRET");

inline LLMConfig makeConfig(const QString& provider, const QString& modelId, const QString& baseUrl,
                            std::optional<QString> apiKey = secretKey) {
    LLMConfig config;
    config.id = QStringLiteral("CONFIG-1");
    config.name = modelId;
    config.provider = provider;
    config.modelId = modelId;
    config.baseUrl = baseUrl;
    config.apiKey = std::move(apiKey);
    config.temperature = 0.7;
    return config;
}

inline QList<ChatMessage> userTurn(const QString& text = QStringLiteral("Hello there")) {
    return {ChatMessage{QStringLiteral("user"), text}};
}

inline nlohmann::json jsonOf(const QByteArray& bytes) {
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

// Fast options for tests: short back-off, everything else at its real value.
inline LLMService::Options fastOptions(std::chrono::milliseconds baseDelay = std::chrono::milliseconds(50)) {
    LLMService::Options options;
    options.baseDelay = baseDelay;
    return options;
}

inline TaskOutcome<InvokeResult> invokeOnce(const LLMService& service, const LLMConfig& config,
                                            std::optional<QString> systemPrompt = std::nullopt,
                                            CancellationToken cancel = {}) {
    return awaitTask(service.invoke(userTurn(), std::move(systemPrompt), config, std::move(cancel)));
}

// QVERIFY with the outcome's error text in the failure message.
#define VERIFY_SUCCEEDED(outcome)                                                                            \
    QVERIFY2((outcome).finished && (outcome).value.has_value(), qPrintable((outcome).errorText()))
