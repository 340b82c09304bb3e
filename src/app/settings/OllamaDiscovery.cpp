#include "app/settings/OllamaDiscovery.h"

#include "store/DateCoding.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include <nlohmann/json.hpp>

namespace OllamaDiscovery {

Endpoint& endpoint() {
    static Endpoint shared;
    return shared;
}

std::optional<QStringList> readModelNames(const QByteArray& body) {
    using nlohmann::json;
    const json root = json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto models = root.find("models");
    if (models == root.end() || !models->is_array())
        return std::nullopt;
    QStringList names;
    for (const json& model : *models) {
        if (!model.is_object())
            return std::nullopt;
        const auto name = model.find("name");
        if (name != model.end() && name->is_string())
            names.append(QString::fromStdString(name->get<std::string>()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

QCoro::Task<TagsReply> fetchTags(std::shared_ptr<HttpClient> client, QUrl address, CancellationToken cancel) {
    QUrl url = address;
    url.setPath(QStringLiteral("/api/tags"));
    HttpClient::Response response;
    try {
        response = co_await client->get(url, cancel);
    } catch (const std::exception&) {
        // Refused, timed out, not HTTP or cancelled: all of them mean no usable server.
        co_return TagsReply{};
    }
    if (response.statusCode != 200)
        co_return TagsReply{};
    co_return TagsReply{true, readModelNames(response.body)};
}

QString displayName(const QString& modelName) {
    const QString base = modelName.section(QLatin1Char(':'), 0, 0);
    QString result;
    result.reserve(base.size());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, base);
    qsizetype start = 0;
    while (start < base.size()) {
        qsizetype end = words.toNextBoundary();
        if (end < 0)
            end = base.size();
        const QString word = base.mid(start, end - start);
        // The first code point in title case (a surrogate pair stays whole), the rest in lower case.
        const char32_t first = word.toUcs4().value(0);
        const qsizetype firstLength = QChar::requiresSurrogates(first) ? 2 : 1;
        const char32_t titled = QChar::toTitleCase(first);
        result += QString::fromUcs4(&titled, 1);
        result += word.mid(firstLength).toLower();
        start = end;
    }
    return result;
}

LLMConfig configFor(const QString& modelName, const QDateTime& now) {
    LLMConfig config;
    config.id = newRecordId();
    config.name = displayName(modelName);
    config.provider = LLMProvider(LLMProvider::ollama).rawValue();
    config.baseUrl = LLMProvider(LLMProvider::ollama).defaultBaseUrl();
    config.modelId = modelName;
    config.temperature = 0.7;
    config.maxTokens = 4096;
    config.isEnabled = true;
    config.sortOrder = 0;
    config.createdAt = now;
    config.updatedAt = now;
    return config;
}

} // namespace OllamaDiscovery
