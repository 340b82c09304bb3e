#include "app/settings/LLMConfigForm.h"

#include "app/settings/LLMConfigListModel.h"
#include "app/settings/StoreAccess.h"
#include "store/DateCoding.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

LLMConfigForm::LLMConfigForm(QObject* parent) : QObject(parent) {
    connect(this, &LLMConfigForm::nameChanged, this, &LLMConfigForm::canSaveChanged);
    connect(this, &LLMConfigForm::modelIdChanged, this, &LLMConfigForm::canSaveChanged);
    connect(this, &LLMConfigForm::baseUrlChanged, this, &LLMConfigForm::canSaveChanged);
    connect(this, &LLMConfigForm::providerChanged, this, &LLMConfigForm::canSaveChanged);
    connect(this, &LLMConfigForm::inputPriceChanged, this, &LLMConfigForm::canSaveChanged);
    connect(this, &LLMConfigForm::outputPriceChanged, this, &LLMConfigForm::canSaveChanged);
}

std::optional<qint64> LLMConfigForm::parseMaxTokens(const QString& text) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // Accumulated towards the sign, so that the most negative 64-bit value fits as well.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::optional<double> LLMConfigForm::parseSweepBound(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // strtod would skip these itself; here they make the text not a number.
    static const QString blanks = QStringLiteral(" \t\n\v\f\r");
    if (blanks.contains(text.front()))
        return std::nullopt;
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray utf8 = text.toUtf8();
    char* end = nullptr;
    const double value = strtod_l(utf8.constData(), &end, posix);
    // A NUL inside the text stops the reading early and counts as a leftover.
    if (end != utf8.constData() + utf8.size() || end == utf8.constData())
        return std::nullopt;
    return value;
}

QString LLMConfigForm::trimSpacesAndTabs(const QString& text) {
    const auto edge = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && edge(text.at(begin)))
        ++begin;
    while (end > begin && edge(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString LLMConfigForm::modelIdHint(LLMProvider provider) {
    switch (provider.value()) {
    case LLMProvider::openai:
        return QStringLiteral("e.g., gpt-4o, gpt-4o-mini, o3");
    case LLMProvider::anthropic:
        return QStringLiteral("e.g., claude-sonnet-4-6-20250514");
    case LLMProvider::gemini:
        return QStringLiteral("e.g., gemini-2.5-pro, gemini-2.5-flash");
    case LLMProvider::grok:
        return QStringLiteral("e.g., grok-3, grok-3-mini");
    case LLMProvider::deepseek:
        return QStringLiteral("e.g., deepseek-chat, deepseek-reasoner");
    case LLMProvider::groq:
        return QStringLiteral("e.g., llama-3.3-70b-versatile, openai/gpt-oss-120b");
    case LLMProvider::openrouter:
        return QStringLiteral("e.g., anthropic/claude-sonnet-4.6, openai/gpt-5");
    case LLMProvider::perplexity:
        return QStringLiteral("e.g., sonar, sonar-pro, sonar-reasoning");
    case LLMProvider::mistral:
        return QStringLiteral("e.g., mistral-large-latest, codestral-latest");
    case LLMProvider::cerebras:
        return QStringLiteral("e.g., llama-3.3-70b, qwen-3-32b");
    case LLMProvider::ollama:
        return QStringLiteral("e.g., llama3:latest");
    case LLMProvider::mlx:
        return QStringLiteral("e.g., mlx-community/Qwen2.5-14B-Instruct-4bit");
    case LLMProvider::custom:
        return QStringLiteral("Model identifier");
    }
    return {};
}

void LLMConfigForm::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
}

void LLMConfigForm::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void LLMConfigForm::setProviderIndex(int index) {
    if (index < 0 || index >= LLMProvider::allCases().size() || index == m_providerIndex)
        return;
    m_providerIndex = index;
    emit providerChanged();
}

void LLMConfigForm::setInputPrice(const QString& text) {
    if (m_inputPrice == text)
        return;
    m_inputPrice = text;
    emit inputPriceChanged();
}

void LLMConfigForm::setOutputPrice(const QString& text) {
    if (m_outputPrice == text)
        return;
    m_outputPrice = text;
    emit outputPriceChanged();
}

void LLMConfigForm::setModelId(const QString& modelId) {
    if (m_modelId == modelId)
        return;
    m_modelId = modelId;
    emit modelIdChanged();
}

QStringList LLMConfigForm::providerNames() const {
    QStringList names;
    for (LLMProvider provider : LLMProvider::allCases())
        names.append(provider.displayName());
    return names;
}

void LLMConfigForm::fill(const LLMConfig& config, std::optional<LLMConfig> original) {
    m_original = std::move(original);
    m_name = config.name;
    const auto provider = LLMProvider::fromRawValue(config.provider).value_or(LLMProvider::custom);
    m_providerIndex = int(LLMProvider::allCases().indexOf(provider));
    m_modelId = config.modelId;
    m_apiKey = config.apiKey.value_or(QString());
    m_baseUrl = config.baseUrl.value_or(QString());
    m_temperature = config.temperature;
    m_maxTokens = config.maxTokens ? QString::number(*config.maxTokens) : QString();
    const auto bound = [](std::optional<double> v) {
        return v ? LLMConfigListModel::oneDecimal(*v) : QString();
    };
    m_tempMin = bound(config.tempMin);
    m_tempMax = bound(config.tempMax);
    m_isEnabled = config.isEnabled;
    m_inputPrice = config.inputPriceMicros ? Cost::priceText(*config.inputPriceMicros) : QString();
    m_outputPrice = config.outputPriceMicros ? Cost::priceText(*config.outputPriceMicros) : QString();
    emit formReset();
    emit nameChanged();
    emit providerChanged();
    emit modelIdChanged();
    emit apiKeyChanged();
    emit baseUrlChanged();
    emit temperatureChanged();
    emit maxTokensChanged();
    emit tempMinChanged();
    emit tempMaxChanged();
    emit isEnabledChanged();
    emit inputPriceChanged();
    emit outputPriceChanged();
}

void LLMConfigForm::startAdd() {
    LLMConfig blank;
    blank.provider = LLMProvider(LLMProvider::openai).rawValue();
    blank.temperature = 0.7;
    blank.isEnabled = true;
    fill(blank, std::nullopt);
}

void LLMConfigForm::startEdit(const QVariant& config) {
    if (!config.canConvert<LLMConfig>()) {
        qWarning("LLMConfigForm: startEdit needs a configuration");
        return;
    }
    const LLMConfig value = config.value<LLMConfig>();
    fill(value, value);
}

void LLMConfigForm::chooseProvider(int index) {
    if (index == m_providerIndex || index < 0 || index >= LLMProvider::allCases().size())
        return;
    setProviderIndex(index);
    if (editing())
        return;
    const LLMProvider chosen = provider();
    bool isSomeDefault = m_baseUrl.isEmpty();
    for (LLMProvider p : LLMProvider::allCases())
        isSomeDefault = isSomeDefault || p.defaultBaseUrl() == m_baseUrl;
    // A base URL the user typed is theirs; one that only followed an earlier choice follows this one.
    if (isSomeDefault) {
        m_baseUrl = chosen.defaultBaseUrl().value_or(QString());
        emit baseUrlChanged();
    }
    if (m_name.isEmpty())
        setName(chosen.displayName());
}

LLMConfig LLMConfigForm::configToSave() const {
    const LLMProvider chosen = provider();
    const QDateTime now = currentDatabaseDate();
    LLMConfig config;
    if (m_original) {
        config = *m_original;
        config.baseUrl = m_baseUrl.isEmpty() ? std::nullopt : std::optional(m_baseUrl);
        config.isEnabled = m_isEnabled;
    } else {
        config.id = newRecordId();
        config.baseUrl = m_baseUrl.isEmpty() ? chosen.defaultBaseUrl() : std::optional(m_baseUrl);
        config.isEnabled = true;
        config.sortOrder = 0;
        config.createdAt = now;
        config.thinkingEnabled = false;
        config.isVariant = false;
    }
    config.name = trimSpacesAndTabs(m_name);
    config.modelId = trimSpacesAndTabs(m_modelId);
    config.provider = chosen.rawValue();
    config.apiKey = m_apiKey.isEmpty() ? std::nullopt : std::optional(m_apiKey);
    config.temperature = m_temperature;
    config.maxTokens = parseMaxTokens(m_maxTokens);
    config.tempMin = parseSweepBound(m_tempMin);
    config.tempMax = parseSweepBound(m_tempMax);
    // A local model's prices are never asked for; whatever it held stays.
    if (showsPrices()) {
        config.inputPriceMicros = Cost::parsePrice(m_inputPrice).micros;
        config.outputPriceMicros = Cost::parsePrice(m_outputPrice).micros;
    }
    config.updatedAt = now;
    return config;
}

bool LLMConfigForm::save() {
    const bool update = editing();
    // The form says why beside the field; nothing is written.
    if (!inputPriceError().isEmpty() || !outputPriceError().isEmpty())
        return false;
    try {
        const LLMConfig config = configToSave();
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            if (!update)
                config.insert(db);
            else if (!config.update(db))
                throw DatabaseError("the configuration no longer exists");
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database,
                               update ? QStringLiteral("The model configuration could not be updated")
                                      : QStringLiteral("The model configuration could not be saved"),
                               e);
        return false;
    }
    emit saved();
    return true;
}
