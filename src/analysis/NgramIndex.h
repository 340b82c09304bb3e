#pragma once

#include "analysis/Divergence.h"

#include <QStringList>

#include <vector>

// The trigram sets of a list of texts, built once and shared by every pair. Each distinct n-gram gets an
// exact number (words are numbered, three word numbers are packed into one 64-bit key, or the n-gram
// itself is numbered when that cannot be packed, and the keys are then numbered densely), and each text's
// set becomes a bit set over those numbers, so a pair is compared by counting the bits two sets share
// instead of hashing strings again. The numbers are identical to Divergence::jaccard.
class NgramIndex {
public:
    NgramIndex() = default;
    explicit NgramIndex(const QStringList& texts, int n = Divergence::ngramSize);

    qsizetype size() const { return static_cast<qsizetype>(m_sets.size()); }
    qsizetype setSize(qsizetype i) const { return m_sizes[i]; }
    double similarity(qsizetype i, qsizetype j) const;
    Divergence::Matrix similarityMatrix() const;

private:
    std::vector<std::vector<quint64>> m_sets; // bit sets over the dense n-gram numbers
    std::vector<qsizetype> m_sizes;
};
