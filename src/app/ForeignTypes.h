#pragma once

#include "ComparisonEngine.h"
#include "LiveResultModel.h"
#include "MLXInferenceService.h"

#include <QtQml/qqml.h>

// Types of the lower layers that QML screens name in property declarations and enum comparisons.
struct MLXInferenceServiceForeign {
    Q_GADGET
    QML_FOREIGN(MLXInferenceService)
    QML_NAMED_ELEMENT(MLXInferenceService)
    QML_UNCREATABLE("The one service is owned by VorelApp")
};

// The engine's live entries, which the result screens bind to.
struct LiveResultModelForeign {
    Q_GADGET
    QML_FOREIGN(LiveResultModel)
    QML_NAMED_ELEMENT(LiveResultModel)
    QML_UNCREATABLE("Owned by a comparison engine or a screen's view model")
};

// The compose screen's engine of the latest run.
struct ComparisonEngineForeign {
    Q_GADGET
    QML_FOREIGN(ComparisonEngine)
    QML_NAMED_ELEMENT(ComparisonEngine)
    QML_UNCREATABLE("Made by the compose screen for every run")
};
