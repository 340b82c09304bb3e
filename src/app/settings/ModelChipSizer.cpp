#include "app/settings/ModelChipSizer.h"

#include <QTextLayout>

#include <limits>

#include <algorithm>

ModelChipSizer::ModelChipSizer(QObject* parent) : FlowSizer(parent) {}

void ModelChipSizer::setFont(const QFont& font) {
    if (m_font == font)
        return;
    m_font = font;
    emit changed();
}

void ModelChipSizer::setMaximumTextWidth(qreal width) {
    if (m_maximumTextWidth == width)
        return;
    m_maximumTextWidth = width;
    emit changed();
}

void ModelChipSizer::setFrame(const QSizeF& frame) {
    if (m_frame == frame)
        return;
    m_frame = frame;
    emit changed();
}

void ModelChipSizer::setAddedFrame(const QSizeF& frame) {
    if (m_addedFrame == frame)
        return;
    m_addedFrame = frame;
    emit changed();
}

qreal ModelChipSizer::textWidth(const QString& text, const QFont& font) {
    // A Text item lays its line out with the font's design metrics; so must this, or a chip built
    // later would be a fraction of a point wider than the place it was given.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return 0;
    }
    line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    layout.endLayout();
    return line.naturalTextWidth();
}

QList<QSizeF> ModelChipSizer::idealSizes(const QAbstractItemModel& model, int first, int last) const {
    const int nameRole = roleNumber(model, QStringLiteral("name"));
    const int addedRole = roleNumber(model, QStringLiteral("added"));
    QList<QSizeF> sizes;
    sizes.reserve(last - first + 1);
    for (int row = first; row <= last; ++row) {
        const QModelIndex entry = model.index(row, 0);
        const QSizeF around = model.data(entry, addedRole).toBool() ? m_addedFrame : m_frame;
        const qreal text =
            std::min(textWidth(model.data(entry, nameRole).toString(), m_font), m_maximumTextWidth);
        sizes.append(QSizeF(around.width() + text, around.height()));
    }
    return sizes;
}
