#pragma once

#include "engine/ComparisonEngine.h"
#include "invoke/MLXInferenceService.h"

#include <QtQml/qqml.h>

// Types of the lower layers that QML screens name in property declarations and enum comparisons. The
// engine's LiveResultModel is registered by the analysis module, whose views take it.
struct MLXInferenceServiceForeign {
    Q_GADGET
    QML_FOREIGN(MLXInferenceService)
    QML_NAMED_ELEMENT(MLXInferenceService)
    QML_UNCREATABLE("The one service is owned by VorelApp")
};

// The compose screen's engine of the latest run.
struct ComparisonEngineForeign {
    Q_GADGET
    QML_FOREIGN(ComparisonEngine)
    QML_NAMED_ELEMENT(ComparisonEngine)
    QML_UNCREATABLE("Made by the compose screen for every run")
};
