#include "LLMError.h"

#include <QTextBoundaryFinder>

LLMError::LLMError(Kind kind, int statusCode, const QString& payload)
    : std::runtime_error(describe(kind, statusCode, payload).toStdString()), m_kind(kind),
      m_statusCode(statusCode), m_payload(payload) {}

LLMError LLMError::invalidURL(const QString& trimmedBaseUrl) {
    return {Kind::invalidURL, 0, trimmedBaseUrl};
}
LLMError LLMError::invalidResponse(const QString& missing) {
    return {Kind::invalidResponse, 0, missing};
}
LLMError LLMError::httpError(int statusCode, const QString& body) {
    return {Kind::httpError, statusCode, body};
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
        return QStringLiteral("HTTP %1: ").arg(statusCode) + truncatedToGraphemes(payload, 200);
    case Kind::noConfig:
        break;
    }
    return payload;
}

QString LLMError::truncatedToGraphemes(const QString& text, int limit) {
    // A grapheme is at least one code unit, so a short text needs no scan.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit) {
            const qsizetype cut = finder.position();
            if (cut >= text.size())
                return text;
            return text.left(cut) + QStringLiteral("...");
        }
    }
    return text;
}
