#pragma once

#include "engine/LiveResultModel.h"

#include <QtQml/qqml.h>

// The engine's live entries, which the analysis views and the result screens take as their input.
struct LiveResultModelForeign {
    Q_GADGET
    QML_FOREIGN(LiveResultModel)
    QML_NAMED_ELEMENT(LiveResultModel)
    QML_UNCREATABLE("Owned by a comparison engine or a screen's view model")
};
