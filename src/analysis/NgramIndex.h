#pragma once

#include "Divergence.h"

#include <QStringList>

#include <vector>

// The trigram sets of a list of texts, built once and shared by every pair. Each distinct n-gram gets an
// exact integer key (words are numbered, and three word numbers are packed into one 64-bit key, or the
// joined n-gram text is numbered when that cannot be packed), so a pair is compared by merging two sorted
// key lists instead of hashing strings again. The numbers are identical to Divergence::jaccard.
class NgramIndex {
public:
    NgramIndex() = default;
    explicit NgramIndex(const QStringList& texts, int n = Divergence::ngramSize);

    qsizetype size() const { return static_cast<qsizetype>(m_sets.size()); }
    qsizetype setSize(qsizetype i) const { return static_cast<qsizetype>(m_sets[i].size()); }
    double similarity(qsizetype i, qsizetype j) const;
    Divergence::Matrix similarityMatrix() const;

private:
    std::vector<std::vector<quint64>> m_sets;
};
