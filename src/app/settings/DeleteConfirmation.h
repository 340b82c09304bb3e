#pragma once

#include "app/shell/AlertPresenter.h"
#include "store/LLMConfig.h"

#include <algorithm>

// The question asked before a configuration is deleted: "Cancel" is the default, "Delete" is red. A
// default configuration is told that it stays deleted across starts.
namespace deleteconfirmation {

enum Answer { Cancel, Delete };

inline AlertPresenter::Alert alertFor(const LLMConfig& config) {
    const QList<LLMConfig>& defaults = LLMConfig::defaultConfigs();
    const bool isDefault = std::any_of(defaults.cbegin(), defaults.cend(), [&](const LLMConfig& d) {
        return d.provider == config.provider && d.modelId == config.modelId;
    });
    return {AlertPresenter::Warning,
            QStringLiteral("Delete \u201c%1\u201d?").arg(config.name),
            isDefault ? QStringLiteral("This default model stays deleted after a restart; \u201cRestore "
                                       "Default Models\u201d in Settings \u2192 Models brings it back.")
                      : QStringLiteral("Its settings cannot be recovered."),
            {QStringLiteral("Cancel"), QStringLiteral("Delete")},
            Cancel,
            Delete};
}

} // namespace deleteconfirmation
