#pragma once

#include "store/LLMConfig.h"
#include <QList>
#include <QString>
#include <optional>

// Expansion of a selection into temperature-sweep and extended-thinking variants, and the counts and
// row badges the model picker shows for the same rules. Variants live only for the duration of a run.
namespace RunVariants {

// The sweep values within the configuration's bounds (inclusive), in sweep order.
QList<double> sweepTemperatures(const LLMConfig& config);

QList<LLMConfig> expand(const QList<LLMConfig>& selected, bool tempSweep, bool thinking);

struct RunSummary {
    int base = 0;
    int variants = 0;
    int total = 0;

    bool operator==(const RunSummary&) const = default;
};
RunSummary runSummary(const QList<LLMConfig>& selected, bool tempSweep, bool thinking);

struct RowBadges {
    // "5T": the number of sweep temperatures followed by "T"; "fixed temperature" when the model takes no
    // temperature and so runs once; absent when the row is not swept.
    std::optional<QString> sweep;
    bool thinking = false;

    bool operator==(const RowBadges&) const = default;
};
RowBadges rowBadges(const LLMConfig& config, bool tempSweep, bool thinking);

} // namespace RunVariants
