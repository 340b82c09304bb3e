// The request side of the three wire dialects.
#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"
#include "invoke/LLMService.h"
#include "store/ModelCapabilities.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

QString trimmedBaseUrl(const LLMConfig& config) {
    QString base = config.effectiveBaseUrl();
    qsizetype start = 0;
    qsizetype end = base.size();
    while (start < end && base.at(start) == QLatin1Char('/'))
        ++start;
    while (end > start && base.at(end - 1) == QLatin1Char('/'))
        --end;
    return base.mid(start, end - start);
}

QUrl requestUrl(const LLMConfig& config, const char* path) {
    const QString base = trimmedBaseUrl(config);
    const QUrl url(base + QLatin1String(path), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        throw LLMError::invalidURL(base);
    return url;
}

bool hasKey(const LLMConfig& config) {
    return config.apiKey && !config.apiKey->isEmpty();
}

bool hasSystemPrompt(const std::optional<QString>& systemPrompt) {
    return systemPrompt && !systemPrompt->isEmpty();
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

json message(const QString& role, const QString& content) {
    return json{{"role", utf8(role)}, {"content", utf8(content)}};
}

json conversation(const QList<ChatMessage>& messages, const std::optional<QString>& systemPrompt,
                  const char* systemRole) {
    json array = json::array();
    if (systemRole && hasSystemPrompt(systemPrompt))
        array.push_back(message(QString::fromLatin1(systemRole), *systemPrompt));
    for (const ChatMessage& m : messages)
        array.push_back(message(m.role, m.content));
    return array;
}

PreparedRequest prepare(QUrl url, const json& body, bool thinksLong) {
    PreparedRequest prepared;
    try {
        const std::string encoded = body.dump(-1, ' ', false, json::error_handler_t::strict);
        prepared.body = QByteArray::fromStdString(encoded);
    } catch (const json::exception&) {
        throw JSONCodingError(QStringLiteral("The request body could not be encoded as JSON."));
    }
    prepared.url = url;
    prepared.request.setUrl(url);
    prepared.thinksLong = thinksLong;
    prepared.request.setRawHeader("Content-Type", "application/json");
    return prepared;
}

void setBearer(PreparedRequest& prepared, const LLMConfig& config) {
    if (hasKey(config))
        prepared.request.setRawHeader("Authorization", "Bearer " + config.apiKey->toUtf8());
}

} // namespace

bool LLMService::documentsStreamUsage(const QString& provider) {
    // openai: openapi.yaml of github.com/openai/openai-openapi at f85dbe22 (2026-08-21),
    // ChatCompletionStreamOptions. openrouter: its SDK reference (openrouter.ai/docs, ChatStreamOptions)
    // accepts the member and always sends the usage. deepseek and ollama: their chat API references list
    // stream_options.include_usage. Other providers get no member they might reject; the usage of their
    // last chunk is read when they send one.
    static const QStringList documented{QStringLiteral("openai"), QStringLiteral("openrouter"),
                                        QStringLiteral("deepseek"), QStringLiteral("ollama")};
    return documented.contains(provider);
}

PreparedRequest LLMService::buildOpenAIRequest(const QList<ChatMessage>& messages,
                                               const std::optional<QString>& systemPrompt,
                                               const LLMConfig& config, bool stream) {
    const QUrl url = requestUrl(config, "/chat/completions");
    json body{
        {"model", utf8(config.modelId)},
        {"messages", conversation(messages, systemPrompt, "system")},
        {"stream", stream},
    };
    if (stream && documentsStreamUsage(config.provider))
        body["stream_options"] = json{{"include_usage", true}};
    const ModelCapabilities caps = ModelCapabilities::of(config.provider, config.modelId);
    if (!caps.reasoning && !caps.fixedTemperature)
        body["temperature"] = config.temperature;
    if (config.maxTokens)
        body[caps.maxCompletionTokens ? "max_completion_tokens" : "max_tokens"] = *config.maxTokens;
    PreparedRequest prepared = prepare(url, body, caps.reasoning);
    setBearer(prepared, config);
    return prepared;
}

PreparedRequest LLMService::buildAnthropicRequest(const QList<ChatMessage>& messages,
                                                  const std::optional<QString>& systemPrompt,
                                                  const LLMConfig& config, bool stream) {
    const QUrl url = requestUrl(config, "/messages");
    const ModelCapabilities caps = ModelCapabilities::of(config.provider, config.modelId);
    json body{
        {"model", utf8(config.modelId)},
        {"messages", conversation(messages, systemPrompt, nullptr)},
        {"max_tokens", config.maxTokens ? *config.maxTokens : (config.thinkingEnabled ? 16384 : 8192)},
        {"stream", stream},
    };
    if (hasSystemPrompt(systemPrompt))
        body["system"] = utf8(*systemPrompt);
    if (config.thinkingEnabled && caps.adaptiveThinking) {
        // The model sizes its own thinking; max_tokens bounds thinking and answer together.
        body["thinking"] = json{{"type", "adaptive"}};
    } else if (config.thinkingEnabled) {
        body["thinking"] = json{{"type", "enabled"}, {"budget_tokens", LLMService::thinkingBudgetTokens}};
        // The budget counts towards max_tokens and must stay below it. A limit that leaves the budget no
        // room is the room the user wants for the answer, so the budget comes on top of it.
        if (config.maxTokens && *config.maxTokens <= LLMService::thinkingBudgetTokens)
            body["max_tokens"] = *config.maxTokens + LLMService::thinkingBudgetTokens;
    }
    if (caps.fixedTemperature || (!config.thinkingEnabled && config.isReasoningModel())) {
        // The service takes only its default: the member stays out.
    } else if (config.thinkingEnabled) {
        // Extended thinking only accepts the default temperature.
        body["temperature"] = 1.0;
    } else {
        body["temperature"] = config.temperature;
    }
    PreparedRequest prepared = prepare(url, body, config.thinkingEnabled || caps.reasoning);
    prepared.request.setRawHeader("anthropic-version", "2023-06-01");
    if (hasKey(config))
        prepared.request.setRawHeader("x-api-key", config.apiKey->toUtf8());
    return prepared;
}

PreparedRequest LLMService::buildResponsesRequest(const QList<ChatMessage>& messages,
                                                  const std::optional<QString>& systemPrompt,
                                                  const LLMConfig& config, bool stream) {
    const QUrl url = requestUrl(config, "/responses");
    json body{
        {"model", utf8(config.modelId)},
        {"input", conversation(messages, systemPrompt, "developer")},
    };
    // Unstreamed, the member stays out as it always has.
    if (stream)
        body["stream"] = true;
    if (config.maxTokens)
        body["max_output_tokens"] = *config.maxTokens;
    PreparedRequest prepared = prepare(url, body, true);
    setBearer(prepared, config);
    return prepared;
}
