#include "app/cards/AnswerComparison.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

using Strip = ComparisonCardStripModel;

QString bodyLine(CardBody::Value body) {
    if (body == CardBody::Running)
        return QStringLiteral("Running...");
    if (body == CardBody::Waiting)
        return QStringLiteral("Waiting...");
    if (body == CardBody::Stopped)
        return QStringLiteral("Stopped");
    return QStringLiteral("No response");
}

} // namespace

AnswerComparison::AnswerComparison(QObject* parent) : QObject(parent) {}

AnswerComparison::~AnswerComparison() = default;

void AnswerComparison::setStrip(ComparisonCardStripModel* strip) {
    if (strip == m_strip)
        return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_strip = strip;
    if (strip) {
        const auto follow = [this] { this->follow(); };
        m_connections = {
            connect(strip, &QAbstractItemModel::rowsInserted, this, follow),
            connect(strip, &QAbstractItemModel::rowsRemoved, this, follow),
            connect(strip, &QAbstractItemModel::rowsMoved, this, follow),
            connect(strip, &QAbstractItemModel::modelReset, this, follow),
            connect(strip, &QAbstractItemModel::layoutChanged, this, follow),
            connect(strip, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to) {
                        const auto within = [&](int row) { return row >= from.row() && row <= to.row(); };
                        if (isOpen() && (within(m_left) || within(m_right)))
                            refresh();
                    }),
            connect(strip, &QObject::destroyed, this, [this] { close(); }),
        };
    }
    emit stripChanged();
    close();
}

AnswerComparison::Side AnswerComparison::sideOf(int row) const {
    Side side;
    if (!m_strip || row < 0 || row >= m_strip->rowCount())
        return side;
    const QModelIndex at = m_strip->index(row);
    side.key = at.data(Strip::CardIdRole).toString();
    side.name = at.data(Strip::ConfigNameRole).toString();
    side.color =
        at.data(Strip::IsSummaryRole).toBool() ? QColor() : at.data(Strip::ProviderColorRole).value<QColor>();
    side.body = CardBody::Value(at.data(Strip::BodyRole).toInt());
    if (side.body == CardBody::Response) {
        // One line end throughout, so that the text shown and the text compared count alike.
        side.text = at.data(Strip::ResponseTextRole).toString();
        side.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        side.text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    } else if (side.body == CardBody::Error) {
        side.text = at.data(Strip::ErrorTextRole).toString();
    } else {
        side.text = bodyLine(side.body);
    }
    return side;
}

bool AnswerComparison::comparable() const {
    return isOpen() && m_sides[0].body == CardBody::Response && m_sides[1].body == CardBody::Response;
}

QVariantList AnswerComparison::otherAnswers(int row) const {
    QVariantList list;
    for (int r = 0; m_strip && r < m_strip->rowCount(); ++r) {
        if (r == row || m_strip->kind(r) != Strip::Kind::Result)
            continue;
        list.append(QVariantMap{{QStringLiteral("row"), r},
                                {QStringLiteral("name"), m_strip->index(r).data(Strip::ConfigNameRole)}});
    }
    return list;
}

void AnswerComparison::open(int left, int right) {
    const auto isAnswer = [this](int row) {
        return m_strip && row >= 0 && row < m_strip->rowCount() && m_strip->kind(row) == Strip::Kind::Result;
    };
    if (left == right || !isAnswer(left) || !isAnswer(right))
        return;
    const bool wasOpen = isOpen();
    m_left = left;
    m_right = right;
    m_sides[0] = {};
    m_sides[1] = {};
    if (!wasOpen)
        emit openChanged();
    else
        emit openChanged(); // other rows
    refresh();
}

void AnswerComparison::close() {
    if (!isOpen())
        return;
    m_left = m_right = -1;
    m_sides[0] = {};
    m_sides[1] = {};
    ++m_generation;
    m_ready = false;
    m_working = false;
    m_result = {};
    emit openChanged();
    emit sidesChanged();
    emit differencesChanged();
    emit summaryChanged();
}

void AnswerComparison::swapSides() {
    if (isOpen())
        open(m_right, m_left);
}

void AnswerComparison::follow() {
    if (!isOpen())
        return;
    // The cards are followed by their keys; when one is gone, there is nothing left to compare.
    int left = -1, right = -1;
    for (int r = 0; m_strip && r < m_strip->rowCount(); ++r) {
        const QString key = m_strip->index(r).data(Strip::CardIdRole).toString();
        if (key == m_sides[0].key)
            left = r;
        if (key == m_sides[1].key)
            right = r;
    }
    if (left < 0 || right < 0) {
        close();
        return;
    }
    if (left != m_left || right != m_right) {
        m_left = left;
        m_right = right;
        emit openChanged();
    }
    refresh();
}

void AnswerComparison::refresh() {
    const Side left = sideOf(m_left);
    const Side right = sideOf(m_right);
    const bool textsChanged = left.text != m_sides[0].text || right.text != m_sides[1].text ||
                              left.body != m_sides[0].body || right.body != m_sides[1].body;
    const bool changed = textsChanged || left.name != m_sides[0].name || right.name != m_sides[1].name ||
                         left.color != m_sides[0].color || right.color != m_sides[1].color;
    m_sides[0] = left;
    m_sides[1] = right;
    // The old tints go before the new texts come, so that no text is tinted where another one was.
    if (textsChanged && (m_ready || !m_result.deleted.isEmpty() || !m_result.inserted.isEmpty())) {
        m_ready = false;
        m_result = {};
        emit differencesChanged();
    }
    if (changed)
        emit sidesChanged();
    if (textsChanged)
        startDifference();
    else if (changed)
        emit summaryChanged();
}

void AnswerComparison::startDifference() {
    const quint64 generation = ++m_generation;
    m_ready = false;
    m_result = {};
    emit differencesChanged();
    if (!comparable()) {
        m_working = false;
        emit summaryChanged();
        return;
    }
    m_working = true;
    emit summaryChanged();
    // The texts go to the worker by value; the answer comes back to this thread, if this is still here
    // and still showing those texts.
    QPointer<AnswerComparison> self(this);
    QThreadPool::globalInstance()->start([self, generation, left = m_sides[0].text, right = m_sides[1].text] {
        WordDiff::Result result = WordDiff::compare(left, right);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result = std::move(result)]() mutable {
                if (!self || self->m_generation != generation)
                    return;
                self->m_result = std::move(result);
                self->m_ready = true;
                self->m_working = false;
                emit self->differencesChanged();
                emit self->summaryChanged();
            },
            Qt::QueuedConnection);
    });
}

QVariantList AnswerComparison::spansVariant(const QList<WordDiff::Span>& spans) {
    QVariantList list;
    list.reserve(spans.size());
    for (const WordDiff::Span& s : spans)
        list.append(QVariantMap{{QStringLiteral("start"), s.start}, {QStringLiteral("length"), s.length}});
    return list;
}

QString AnswerComparison::summary() const {
    if (!isOpen())
        return {};
    if (!comparable()) {
        for (const Side& side : m_sides)
            if (side.body != CardBody::Response)
                return side.name + (side.body == CardBody::Error
                                        ? QStringLiteral(" failed: no answer to compare")
                                        : QStringLiteral(" has no answer to compare"));
        return {};
    }
    if (m_working || !m_ready)
        return QStringLiteral("Finding differences\u2026");
    if (m_result.deletedTokens == 0 && m_result.insertedTokens == 0)
        return QStringLiteral("The answers have the same words");
    // Counted in words; changed punctuation alone is tinted but not counted.
    const auto words = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(n);
    };
    return words(m_result.deletedWords) + QStringLiteral(" only in ") + m_sides[0].name +
           QStringLiteral(" \u00B7 ") + words(m_result.insertedWords) + QStringLiteral(" only in ") +
           m_sides[1].name;
}

void AnswerComparison::setShowDifferences(bool show) {
    if (show == m_showDifferences)
        return;
    m_showDifferences = show;
    emit showDifferencesChanged();
}

void AnswerComparison::setSyncScroll(bool sync) {
    if (sync == m_syncScroll)
        return;
    m_syncScroll = sync;
    emit syncScrollChanged();
}
