#include "store/LLMProvider.h"

#include "store/TextMeasure.h"

#include <QColor>
#include <array>

namespace {

struct ProviderFacts {
    const char* rawValue;
    const char* displayName;
    const char* color;
    const char* defaultBaseUrl; // nullptr: none
    const char* apiKeyURL;      // nullptr: none
    bool needsAPIKey;
};

// One row per case, in declaration order.
constexpr std::array<ProviderFacts, 13> kFacts{{
    {"openai", "OpenAI", "#10A37F", "https://api.openai.com/v1", "https://platform.openai.com/api-keys",
     true},
    {"anthropic", "Anthropic", "#D97757", "https://api.anthropic.com/v1",
     "https://console.anthropic.com/settings/keys", true},
    {"gemini", "Google Gemini", "#4285F4", "https://generativelanguage.googleapis.com/v1beta/openai",
     "https://aistudio.google.com/app/apikey", true},
    {"grok", "xAI Grok", "#1DA1F2", "https://api.x.ai/v1", "https://console.x.ai", true},
    {"deepseek", "DeepSeek", "#4D6BFE", "https://api.deepseek.com/v1",
     "https://platform.deepseek.com/api_keys", true},
    {"groq", "Groq", "#F55036", "https://api.groq.com/openai/v1", "https://console.groq.com/keys", true},
    {"openrouter", "OpenRouter", "#6467F2", "https://openrouter.ai/api/v1", "https://openrouter.ai/keys",
     true},
    {"perplexity", "Perplexity", "#20B8CD", "https://api.perplexity.ai",
     "https://www.perplexity.ai/settings/api", true},
    {"mistral", "Mistral", "#FA520F", "https://api.mistral.ai/v1", "https://console.mistral.ai/api-keys",
     true},
    {"cerebras", "Cerebras", "#C7402F", "https://api.cerebras.ai/v1", "https://cloud.cerebras.ai", true},
    {"ollama", "Ollama", "#FFFFFF", "http://localhost:11434/v1", nullptr, false},
    {"mlx", "MLX (Local)", "#7C3AED", nullptr, nullptr, false},
    {"custom", "Custom", "#6B7280", nullptr, nullptr, false},
}};

const ProviderFacts& facts(LLMProvider::Case c) {
    return kFacts[static_cast<size_t>(c)];
}

} // namespace

std::optional<LLMProvider> LLMProvider::fromRawValue(const QString& raw) {
    for (size_t i = 0; i < kFacts.size(); ++i) {
        if (raw == QLatin1String(kFacts[i].rawValue))
            return LLMProvider(static_cast<Case>(i));
    }
    return std::nullopt;
}

const QList<LLMProvider>& LLMProvider::allCases() {
    static const QList<LLMProvider> all = [] {
        QList<LLMProvider> list;
        for (size_t i = 0; i < kFacts.size(); ++i)
            list.append(LLMProvider(static_cast<Case>(i)));
        return list;
    }();
    return all;
}

const QList<LLMProvider>& LLMProvider::hostedCases() {
    static const QList<LLMProvider> hosted = allCases().mid(0, 10);
    return hosted;
}

QString LLMProvider::rawValue() const {
    return QString::fromLatin1(facts(m_case).rawValue);
}
QString LLMProvider::displayName() const {
    return QString::fromUtf8(facts(m_case).displayName);
}
QString LLMProvider::color() const {
    return QString::fromLatin1(facts(m_case).color);
}

std::optional<QString> LLMProvider::defaultBaseUrl() const {
    if (!facts(m_case).defaultBaseUrl)
        return std::nullopt;
    return QString::fromLatin1(facts(m_case).defaultBaseUrl);
}

std::optional<QUrl> LLMProvider::apiKeyURL() const {
    if (!facts(m_case).apiKeyURL)
        return std::nullopt;
    return QUrl(QString::fromLatin1(facts(m_case).apiKeyURL));
}

bool LLMProvider::needsAPIKey() const {
    return facts(m_case).needsAPIKey;
}

QColor colorFromHex(const QString& hex) {
    // Trim every non-alphanumeric character from both ends, judged by code point so that letters beyond
    // 16 bits stay whole; inner characters stay.
    const QList<uint> points = hex.toUcs4();
    qsizetype start = 0;
    qsizetype end = points.size();
    while (start < end && !QChar::isLetterOrNumber(points.at(start)))
        ++start;
    while (end > start && !QChar::isLetterOrNumber(points.at(end - 1)))
        --end;
    QString trimmed;
    for (qsizetype i = start; i < end; ++i)
        trimmed.append(QChar::fromUcs4(points.at(i)));

    // Scanner semantics: optional "0x"/"0X", then as many hex digits as follow; no digit means 0.
    quint64 value = 0;
    qsizetype i = 0;
    if (trimmed.size() >= 2 && trimmed.at(0) == u'0' && (trimmed.at(1) == u'x' || trimmed.at(1) == u'X'))
        i = 2;
    for (; i < trimmed.size(); ++i) {
        const char16_t ch = trimmed.at(i).unicode();
        int digit;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        else
            break;
        value = (value << 4) | static_cast<quint64>(digit);
    }

    if (TextMeasure::graphemeCount(trimmed) != 6)
        return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    const auto channel = [value](int shift) { return static_cast<float>((value >> shift) & 0xFF) / 255.0f; };
    return QColor::fromRgbF(channel(16), channel(8), channel(0), 1.0f);
}
