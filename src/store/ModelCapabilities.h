#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct ModelCapabilityRule;

// What the providers' APIs accept of a model, read from the table in model-capabilities.json (a resource
// of this library). The request builders, the run variants and the judge choice all ask here, so that
// adding a model family is one line of data.
struct ModelCapabilities {
    // A reasoning model: thinks before it answers, is no judge.
    bool reasoning = false;
    // The service takes no temperature other than its default: none is sent and a sweep is one run.
    bool fixedTemperature = false;
    // Chat completions take the limit as "max_completion_tokens" instead of "max_tokens".
    bool maxCompletionTokens = false;
    // Served only on the responses endpoint.
    bool responsesOnly = false;
    // Anthropic thinking is asked for as {"type":"adaptive"} instead of with a token budget.
    bool adaptiveThinking = false;

    bool operator==(const ModelCapabilities&) const = default;

    // Everything the table says of `modelId` on `provider` (the provider's raw value); all false for a
    // model no rule matches.
    static ModelCapabilities of(const QString& provider, const QString& modelId);

    static const QList<ModelCapabilityRule>& rules();
    // The source names the rules refer to, with their full citation.
    static QString sourceCitation(const QString& source);
    // Whether `family` matches `modelId` the way `match` says (both as written; case and provider prefix
    // are dropped here).
    static bool matches(const QString& family, const QString& match, const QString& modelId);
};

// One rule of the table, as read.
struct ModelCapabilityRule {
    QStringList families;
    QString match;         // "family", "dated" or "contains"
    QStringList providers; // empty: every provider
    ModelCapabilities grants;
    QString source;
    QString date;
    QString says;
};
