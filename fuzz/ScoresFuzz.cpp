// A judge reply split into the text to show and its scores block.
#include "FuzzInput.h"
#include "engine/ComparisonSummary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    const ComparisonSummary::ParsedScores parsed = ComparisonSummary::parseScores(text);
    if (!parsed.scores) {
        FUZZ_CHECK(parsed.cleanedText == text);
        return 0;
    }
    // The invariants every consumer of the scores relies on.
    const ComparisonSummary::QualityScores& scores = *parsed.scores;
    FUZZ_CHECK(!scores.models.isEmpty());
    for (qsizetype i = 0; i < scores.models.size(); ++i) {
        FUZZ_CHECK(scores.models[i].scores.size() == scores.dimensions.size());
        if (i > 0)
            FUZZ_CHECK(scores.models[i - 1].name <= scores.models[i].name);
    }
    return 0;
}
