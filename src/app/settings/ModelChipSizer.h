#pragma once

#include "ui/FlowSizer.h"

#include <QFont>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The size of an Ollama model chip without building it: the chip around an empty name (`frame`, or
// `addedFrame` once the check mark shows) widened by the name as its label lays it out, up to
// `maximumTextWidth`. The frames are measured on real chips, so only the name is measured here.
class ModelChipSizer : public FlowSizer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(qreal maximumTextWidth READ maximumTextWidth WRITE setMaximumTextWidth NOTIFY changed)
    Q_PROPERTY(QSizeF frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(QSizeF addedFrame READ addedFrame WRITE setAddedFrame NOTIFY changed)

public:
    explicit ModelChipSizer(QObject* parent = nullptr);

    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    qreal maximumTextWidth() const { return m_maximumTextWidth; }
    void setMaximumTextWidth(qreal width);
    QSizeF frame() const { return m_frame; }
    void setFrame(const QSizeF& frame);
    QSizeF addedFrame() const { return m_addedFrame; }
    void setAddedFrame(const QSizeF& frame);

    // The width of `text` on one line as a Text item in `font` lays it out.
    static qreal textWidth(const QString& text, const QFont& font);

    // Reads the roles "name" and "added".
    QList<QSizeF> idealSizes(const QAbstractItemModel& model, int first, int last) const override;

private:
    QFont m_font;
    qreal m_maximumTextWidth = 0;
    QSizeF m_frame;
    QSizeF m_addedFrame;
};
