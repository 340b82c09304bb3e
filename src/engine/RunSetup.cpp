#include "engine/RunSetup.h"

#include "store/AppSetting.h"
#include "store/DatabaseQueue.h"
#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace RunSetup {

std::optional<QString> Catalogue::unrunnableReason(const LLMConfig& config) const {
    return config.unrunnableReason(excludedProviders, providersWithKeys);
}

QList<LLMConfig> Catalogue::runnableConfigs() const {
    QList<LLMConfig> result;
    for (const LLMConfig& config : configs)
        if (isRunnable(config))
            result << config;
    return result;
}

QList<LLMConfig> Catalogue::judgeCandidates() const {
    QList<LLMConfig> result;
    for (const LLMConfig& config : configs)
        if (!config.isReasoningModel())
            result << config;
    return result;
}

std::optional<LLMConfig> Catalogue::defaultJudge() const {
    QList<LLMConfig> candidates;
    for (const LLMConfig& config : configs)
        if (!config.isReasoningModel() && isRunnable(config))
            candidates << config;
    for (const LLMConfig& config : std::as_const(candidates))
        if (config.modelId.contains(QStringLiteral("opus")))
            return config;
    for (const LLMConfig& config : std::as_const(candidates))
        if (config.provider == QStringLiteral("anthropic"))
            return config;
    return candidates.isEmpty() ? std::nullopt : std::optional<LLMConfig>(candidates.first());
}

std::optional<LLMConfig> Catalogue::find(const QString& id) const {
    for (const LLMConfig& config : configs)
        if (config.id == id)
            return config;
    return std::nullopt;
}

Catalogue loadCatalogue(DatabaseTransaction& db) {
    Catalogue catalogue;
    catalogue.configs = LLMConfig::allEnabled(db);
    // One look-up per hosted provider, however many configurations share it.
    QHash<QString, std::optional<QString>> keys;
    for (LLMProvider provider : LLMProvider::hostedCases())
        keys.insert(provider.rawValue(), AppSetting::getValue(provider.apiKeySettingKey(), db));
    for (LLMConfig& config : catalogue.configs) {
        if (config.apiKey && !config.apiKey->isEmpty())
            continue;
        if (const auto key = keys.constFind(config.provider); key != keys.constEnd())
            config.apiKey = *key;
        else if (LLMProvider::fromRawValue(config.provider))
            config.apiKey.reset(); // "ollama", "mlx", "custom"
    }
    catalogue.providersWithKeys = AppSetting::providersWithKeys(db);
    catalogue.excludedProviders = AppSetting::allExcludedProviders(db);
    return catalogue;
}

bool promptHasContent(const QString& text) {
    for (QChar c : text)
        if (!c.isSpace())
            return true;
    return false;
}

FileText readTextFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("cannot be read: ") + file.errorString()};
    // Read one byte past the limit, so a file whose reported size is wrong is still caught.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("cannot be read: ") + file.errorString()};
    return decodeText(bytes);
}

FileText decodeText(const QByteArray& bytes) {
    if (bytes.size() > maxFileBytes)
        return {std::nullopt, QStringLiteral("is larger than 10 MB")};
    // Stateless, so a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // A NUL byte never occurs in text, however well it decodes.
    if (decoder.hasError() || bytes.contains('\0'))
        return {std::nullopt, QStringLiteral("is not UTF-8 text")};
    return {std::move(text), {}};
}

} // namespace RunSetup
