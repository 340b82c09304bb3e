#include "app/cards/StripFocus.h"

StripFocus::StripFocus(QObject* parent) : QObject(parent) {}

void StripFocus::setStrip(ComparisonCardStripModel* strip) {
    if (strip == m_strip)
        return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_strip = strip;
    if (strip) {
        const auto follow = [this] {
            countAnswers();
            this->follow();
        };
        m_connections = {
            connect(strip, &QAbstractItemModel::rowsInserted, this, follow),
            connect(strip, &QAbstractItemModel::rowsRemoved, this, follow),
            connect(strip, &QAbstractItemModel::rowsMoved, this, follow),
            connect(strip, &QAbstractItemModel::modelReset, this, follow),
            connect(strip, &QAbstractItemModel::layoutChanged, this, follow),
            // A new name or a new neighbour count reads differently.
            connect(strip, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to) {
                        if (m_row >= from.row() && m_row <= to.row())
                            emit changed();
                    }),
            connect(strip, &QObject::destroyed, this,
                    [this] {
                        setRow(-1);
                        m_answerCount = 0;
                        emit answerCountChanged();
                    }),
        };
    }
    emit stripChanged();
    countAnswers();
    setRow(-1);
}

void StripFocus::countAnswers() {
    int count = 0;
    for (int row = 0; m_strip && row < m_strip->rowCount(); ++row)
        count += m_strip->kind(row) == ComparisonCardStripModel::Kind::Result ? 1 : 0;
    if (count == m_answerCount)
        return;
    m_answerCount = count;
    emit answerCountChanged();
}

QString StripFocus::cardTitle(const ComparisonCardStripModel& strip, int row) {
    switch (strip.kind(row)) {
    case ComparisonCardStripModel::Kind::Radar:
        return QStringLiteral("Quality Comparison");
    case ComparisonCardStripModel::Kind::Metrics:
        return QStringLiteral("Response Metrics");
    case ComparisonCardStripModel::Kind::Divergence:
        return QStringLiteral("Response Divergence");
    case ComparisonCardStripModel::Kind::Result:
        break;
    }
    return strip.data(strip.index(row), ComparisonCardStripModel::ConfigNameRole).toString();
}

QString StripFocus::position() const {
    if (!isOpen() || !m_strip)
        return {};
    return QStringLiteral("%1 of %2").arg(m_row + 1).arg(m_strip->rowCount());
}

QString StripFocus::title() const {
    return isOpen() && m_strip ? cardTitle(*m_strip, m_row) : QString();
}

void StripFocus::open(int row) {
    if (!m_strip || row < 0 || row >= m_strip->rowCount())
        return;
    setRow(row);
}

void StripFocus::close() {
    setRow(-1);
}

void StripFocus::next() {
    if (hasNext())
        setRow(m_row + 1);
}

void StripFocus::previous() {
    if (hasPrevious())
        setRow(m_row - 1);
}

void StripFocus::setRow(int row) {
    const QString key =
        row >= 0 && m_strip
            ? m_strip->data(m_strip->index(row), ComparisonCardStripModel::CardIdRole).toString()
            : QString();
    if (row == m_row && key == m_key)
        return;
    const bool wasOpen = isOpen();
    m_row = row;
    m_key = key;
    emit changed();
    if (wasOpen != isOpen())
        emit openChanged();
}

void StripFocus::follow() {
    if (m_row < 0)
        return;
    const int count = m_strip ? m_strip->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        if (m_strip->data(m_strip->index(row), ComparisonCardStripModel::CardIdRole).toString() == m_key) {
            // The same row may read differently now ("3 of 13").
            m_key.clear();
            setRow(row);
            return;
        }
    }
    setRow(-1);
}
