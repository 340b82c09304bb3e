#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class QColor;

// The closed list of model providers. Configurations store a provider as its raw string; convert with
// LLMProvider::fromRawValue() wherever the facts of the catalogue are needed.
class LLMProvider {
public:
    enum Case {
        openai,
        anthropic,
        gemini,
        grok,
        deepseek,
        groq,
        openrouter,
        perplexity,
        mistral,
        cerebras,
        ollama,
        mlx,
        custom,
    };

    constexpr LLMProvider(Case c) : m_case(c) {}

    // Exact, case-sensitive lookup; anything else is an unknown provider.
    static std::optional<LLMProvider> fromRawValue(const QString& raw);
    static const QList<LLMProvider>& allCases();
    // The ten hosted providers (openai ... cerebras), in catalogue order.
    static const QList<LLMProvider>& hostedCases();

    Case value() const { return m_case; }
    QString rawValue() const;
    QString displayName() const;
    QString color() const;
    std::optional<QString> defaultBaseUrl() const;
    std::optional<QUrl> apiKeyURL() const;
    bool needsAPIKey() const;
    bool isLocal() const { return m_case == ollama || m_case == mlx; }

    // Setting keys: "<raw>-api-key" and "provider-excluded-<raw>".
    QString apiKeySettingKey() const { return rawValue() + QStringLiteral("-api-key"); }
    QString excludedSettingKey() const { return QStringLiteral("provider-excluded-") + rawValue(); }

    friend bool operator==(LLMProvider a, LLMProvider b) { return a.m_case == b.m_case; }
    friend bool operator!=(LLMProvider a, LLMProvider b) { return a.m_case != b.m_case; }
    // One case per raw value, so hashing the case agrees with equality of raw values.
    friend size_t qHash(LLMProvider p, size_t seed = 0) { return qHash(int(p.m_case), seed); }

private:
    Case m_case;
};

// Display colour from a hex string such as "#10A37F". Never fails: bad input gives black or mid grey.
QColor colorFromHex(const QString& hex);
