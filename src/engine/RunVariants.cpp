#include "engine/RunVariants.h"

#include "store/DateCoding.h"
#include "store/ModelCapabilities.h"

namespace RunVariants {

namespace {

const QString anthropicProvider = QStringLiteral("anthropic");

// The service takes no temperature of this model (the responses dialect sends none at all), so sweeping it
// would send the same request five times.
bool fixedTemperature(const LLMConfig& config) {
    const ModelCapabilities caps = ModelCapabilities::of(config.provider, config.modelId);
    return caps.reasoning || caps.fixedTemperature || caps.responsesOnly;
}

// Sweep temperatures of a configuration that is swept at all; empty when the sweep leaves it alone.
QList<double> sweptTemperatures(const LLMConfig& config, bool tempSweep) {
    if (!tempSweep || fixedTemperature(config))
        return {};
    return sweepTemperatures(config);
}

bool addsThinking(const LLMConfig& config, bool thinking) {
    return thinking && config.provider == anthropicProvider;
}

} // namespace

QList<double> sweepTemperatures(const LLMConfig& config) {
    QList<double> values;
    for (double t : LLMConfig::tempSweepValues) {
        if (config.tempMin && t < *config.tempMin)
            continue;
        if (config.tempMax && t > *config.tempMax)
            continue;
        values << t;
    }
    return values;
}

QList<LLMConfig> expand(const QList<LLMConfig>& selected, bool tempSweep, bool thinking) {
    QList<LLMConfig> result;
    for (const LLMConfig& config : selected) {
        const QList<double> temperatures = sweptTemperatures(config, tempSweep);
        if (temperatures.isEmpty())
            result << config;
        for (double t : temperatures) {
            LLMConfig variant = config;
            variant.id = newRecordId();
            variant.name =
                config.name + QStringLiteral(" (T:") + QString::asprintf("%.1f", t) + QStringLiteral(")");
            variant.temperature = t;
            variant.isVariant = true;
            result << variant;
        }
        if (addsThinking(config, thinking)) {
            LLMConfig variant = config;
            variant.id = newRecordId();
            variant.name = config.name + QStringLiteral(" (Thinking)");
            variant.thinkingEnabled = true;
            variant.isVariant = true;
            result << variant;
        }
    }
    return result;
}

RunSummary runSummary(const QList<LLMConfig>& selected, bool tempSweep, bool thinking) {
    RunSummary summary;
    summary.base = int(selected.size());
    for (const LLMConfig& config : selected) {
        const qsizetype swept = sweptTemperatures(config, tempSweep).size();
        if (swept > 0)
            summary.variants += int(swept - 1);
        if (addsThinking(config, thinking))
            summary.variants += 1;
    }
    summary.total = summary.base + summary.variants;
    return summary;
}

RowBadges rowBadges(const LLMConfig& config, bool tempSweep, bool thinking) {
    RowBadges badges;
    if (const qsizetype swept = sweptTemperatures(config, tempSweep).size(); swept > 0)
        badges.sweep = QString::number(swept) + QStringLiteral("T");
    else if (tempSweep && fixedTemperature(config))
        badges.sweep = QStringLiteral("fixed temperature");
    badges.thinking = addsThinking(config, thinking);
    return badges;
}

} // namespace RunVariants
