#pragma once

#include "MLXInferenceService.h"

#include <QtQml/qqml.h>

// Types of the lower layers that QML screens name in property declarations and enum comparisons.
struct MLXInferenceServiceForeign {
    Q_GADGET
    QML_FOREIGN(MLXInferenceService)
    QML_NAMED_ELEMENT(MLXInferenceService)
    QML_UNCREATABLE("The one service is owned by VorelApp")
};
