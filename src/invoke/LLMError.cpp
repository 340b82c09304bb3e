#include "invoke/LLMError.h"

#include "store/TextMeasure.h"

LLMError::LLMError(Kind kind, int statusCode, const QString& payload)
    : std::runtime_error(describe(kind, statusCode, payload).toStdString()), m_kind(kind),
      m_statusCode(statusCode), m_payload(payload) {}

LLMError LLMError::invalidURL(const QString& trimmedBaseUrl) {
    return {Kind::invalidURL, 0, trimmedBaseUrl};
}
LLMError LLMError::invalidResponse(const QString& missing) {
    return {Kind::invalidResponse, 0, missing};
}
LLMError LLMError::httpError(int statusCode, const QString& body,
                             std::optional<std::chrono::milliseconds> retryAfter) {
    LLMError error{Kind::httpError, statusCode, body};
    error.m_retryAfter = retryAfter;
    return error;
}
LLMError LLMError::rateLimited(int statusCode, const QString& providerName, qint64 seconds) {
    return {Kind::rateLimited, statusCode,
            QStringLiteral("Rate limited by %1: try again in %2 s").arg(providerName).arg(seconds)};
}
LLMError LLMError::noConfig(const QString& message) {
    return {Kind::noConfig, 0, message};
}

QString LLMError::errorDescription() const {
    return QString::fromUtf8(what());
}

QString LLMError::describe(Kind kind, int statusCode, const QString& payload) {
    switch (kind) {
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL: ") + payload;
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response: ") + payload;
    case Kind::httpError:
        return QStringLiteral("HTTP %1: ").arg(statusCode) +
               TextMeasure::shortened(payload, 200, 200, QStringLiteral("..."));
    case Kind::noConfig:
    case Kind::rateLimited:
        break;
    }
    return payload;
}
