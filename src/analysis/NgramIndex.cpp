#include "NgramIndex.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr int bitsPerWord = 21;
constexpr quint64 wordLimit = quint64(1) << bitsPerWord;
// Marks a single-word entry (a text with fewer than n words) so it can never equal a packed n-gram.
constexpr quint64 singleTag = quint64(1) << 63;

void sortUnique(std::vector<quint64>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace

NgramIndex::NgramIndex(const QStringList& texts, int n) {
    const qsizetype count = texts.size();
    std::vector<QString> lowered(count);
    std::vector<std::vector<quint32>> wordIds(count);
    QHash<QStringView, quint32> vocabulary;
    for (qsizetype t = 0; t < count; ++t) {
        auto& ids = wordIds[t];
        Divergence::forEachWord(texts[t], lowered[t], [&](QStringView w) {
            auto it = vocabulary.constFind(w);
            if (it == vocabulary.cend())
                it = vocabulary.insert(w, static_cast<quint32>(vocabulary.size()));
            ids.push_back(it.value());
        });
    }

    const bool packable = n >= 1 && n <= 3 && static_cast<quint64>(vocabulary.size()) < wordLimit;
    // Only used when the word numbers do not fit a packed key: number the n-grams themselves.
    QHash<QList<quint32>, quint64> gramIds;

    m_sets.resize(count);
    for (qsizetype t = 0; t < count; ++t) {
        const auto& ids = wordIds[t];
        auto& keys = m_sets[t];
        const qsizetype length = static_cast<qsizetype>(ids.size());
        if (length < n) {
            for (quint32 id : ids)
                keys.push_back(singleTag | id);
        } else {
            keys.reserve(length - n + 1);
            for (qsizetype k = 0; k + n <= length; ++k) {
                if (packable) {
                    quint64 key = 0;
                    for (int m = 0; m < n; ++m)
                        key = (key << bitsPerWord) | ids[k + m];
                    keys.push_back(key);
                } else {
                    const QList<quint32> gram(ids.begin() + k, ids.begin() + k + n);
                    auto it = gramIds.constFind(gram);
                    if (it == gramIds.cend())
                        it = gramIds.insert(gram, static_cast<quint64>(gramIds.size()));
                    keys.push_back(it.value());
                }
            }
        }
        sortUnique(keys);
    }
}

double NgramIndex::similarity(qsizetype i, qsizetype j) const {
    const auto& a = m_sets[i];
    const auto& b = m_sets[j];
    if (a.empty() || b.empty())
        return 0.0;
    std::size_t common = 0;
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() && ib != b.end()) {
        if (*ia < *ib) {
            ++ia;
        } else if (*ib < *ia) {
            ++ib;
        } else {
            ++common;
            ++ia;
            ++ib;
        }
    }
    const std::size_t united = a.size() + b.size() - common;
    return static_cast<double>(common) / static_cast<double>(united);
}

Divergence::Matrix NgramIndex::similarityMatrix() const {
    const qsizetype m = size();
    Divergence::Matrix matrix(m, QList<double>(m, 0.0));
    for (qsizetype i = 0; i < m; ++i) {
        matrix[i][i] = 1.0;
        for (qsizetype j = i + 1; j < m; ++j) {
            const double s = similarity(i, j);
            matrix[i][j] = s;
            matrix[j][i] = s;
        }
    }
    return matrix;
}
