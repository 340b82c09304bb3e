#include "analysis/NgramIndex.h"

#include <QHash>

#include <algorithm>
#include <bit>

namespace {

constexpr int bitsPerWord = 21;
constexpr quint64 wordLimit = quint64(1) << bitsPerWord;
// Marks a single-word entry (a text with fewer than n words) so it can never equal a packed n-gram.
constexpr quint64 singleTag = quint64(1) << 63;

} // namespace

NgramIndex::NgramIndex(const QStringList& texts, int n) {
    const qsizetype count = texts.size();
    std::vector<QString> lowered(count);
    std::vector<std::vector<quint32>> wordIds(count);
    QHash<QStringView, quint32> vocabulary;
    qsizetype characters = 0;
    for (const QString& text : texts)
        characters += text.size();
    vocabulary.reserve(characters / 6 + 16); // roughly one entry per word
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

    std::vector<std::vector<quint64>> keysOf(count);
    for (qsizetype t = 0; t < count; ++t) {
        const auto& ids = wordIds[t];
        auto& keys = keysOf[t];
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
    }

    std::size_t total = 0;
    for (const auto& keys : keysOf)
        total += keys.size();
    QHash<quint64, quint32> dense;
    dense.reserve(static_cast<qsizetype>(total));
    for (const auto& keys : keysOf) {
        for (quint64 key : keys)
            if (!dense.contains(key))
                dense.insert(key, static_cast<quint32>(dense.size()));
    }
    const std::size_t words = (static_cast<std::size_t>(dense.size()) + 63) / 64;
    m_sets.assign(count, std::vector<quint64>(words, 0));
    m_sizes.assign(count, 0);
    for (qsizetype t = 0; t < count; ++t) {
        auto& bits = m_sets[t];
        for (quint64 key : keysOf[t]) {
            const quint32 n = dense.value(key);
            bits[n / 64] |= quint64(1) << (n % 64);
        }
        qsizetype size = 0;
        for (quint64 word : bits)
            size += std::popcount(word);
        m_sizes[t] = size;
    }
}

double NgramIndex::similarity(qsizetype i, qsizetype j) const {
    if (m_sizes[i] == 0 || m_sizes[j] == 0)
        return 0.0;
    const auto& a = m_sets[i];
    const auto& b = m_sets[j];
    qsizetype common = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        common += std::popcount(a[k] & b[k]);
    const qsizetype united = m_sizes[i] + m_sizes[j] - common;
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
