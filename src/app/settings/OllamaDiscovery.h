#pragma once

#include "invoke/CancellationToken.h"
#include "invoke/HttpClient.h"
#include "store/LLMConfig.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include <QCoroTask>

// Asking the local Ollama server which models it has pulled, and turning one of them into a configuration.
namespace OllamaDiscovery {

// Where the check asks and under which HTTP limits. Process-wide so that tests can point every section
// they create at a loopback server (and shorten the time-out); the application keeps the defaults.
struct Endpoint {
    QUrl address{QStringLiteral("http://127.0.0.1:11434")};
    HttpClient::Limits limits{};
};
Endpoint& endpoint();

// How one check ended: the server could not be reached or did not answer 200 (`reachable` false), or it
// answered, with the model names it listed when the body could be read.
struct TagsReply {
    bool reachable = false;
    std::optional<QStringList> names;
};

// The names of {"models": [{"name": ...}, ...]}, sorted; objects without a string "name" are skipped.
// Nothing when the body is not JSON, not an object, or lacks an array of objects under "models".
std::optional<QStringList> readModelNames(const QByteArray& body);

// GET /api/tags on `address`. Never throws; a cancelled check reads as unreachable.
QCoro::Task<TagsReply> fetchTags(std::shared_ptr<HttpClient> client, QUrl address, CancellationToken cancel);

// "llama3.2:latest" -> "Llama3.2": the part before the first ":", each word capitalised.
QString displayName(const QString& modelName);

// The configuration one click on a discovered model adds.
LLMConfig configFor(const QString& modelName, const QDateTime& now);

} // namespace OllamaDiscovery
