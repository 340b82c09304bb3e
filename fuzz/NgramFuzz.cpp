// Word trigrams of a few answers and their pairwise similarity, checked against the plain set computation.
#include "FuzzInput.h"
#include "analysis/Divergence.h"
#include "analysis/NgramIndex.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList texts = fuzzTexts(data, size, 6);
    const NgramIndex index(texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QSet<QString> a = Divergence::wordNgrams(texts[i], Divergence::ngramSize);
        FUZZ_CHECK(index.setSize(i) == a.size());
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const double similarity = index.similarity(i, j);
            FUZZ_CHECK(similarity >= 0 && similarity <= 1);
            const double reference =
                Divergence::jaccard(a, Divergence::wordNgrams(texts[j], Divergence::ngramSize));
            FUZZ_CHECK(std::abs(similarity - reference) < 1e-12);
        }
    }
    return 0;
}
