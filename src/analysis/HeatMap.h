#pragma once

#include "analysis/AnalysisRows.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

// The squares of the similarity heat map, drawn as one item. A run of 60 answers has 3,600 squares; as
// separate items with a label each they cost more to build, bind and draw on every answer than the rest
// of the Results screen together. Here the squares are one coloured mesh and the percentages are quads
// cut from one small image of every label in use, so an answer costs a rebuild of two vertex buffers.
// The software renderer, which draws no meshes, gets one painted picture of the part in sight.
class HeatMap : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HeatMapCellModel* cells READ cells WRITE setCells NOTIFY cellsChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY layoutChanged)
    Q_PROPERTY(double cellSize READ cellSize WRITE setCellSize NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)

public:
    explicit HeatMap(QQuickItem* parent = nullptr);

    HeatMapCellModel* cells() const { return m_cells; }
    void setCells(HeatMapCellModel* cells);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    double cellSize() const { return m_cellSize; }
    void setCellSize(double size);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    // Where the square of a row and column is drawn, in the item's coordinates.
    Q_INVOKABLE QRectF cellRect(int row, int column) const;

    // The colour a square is filled with (before it is laid over what is behind the map).
    static QColor fill(const HeatMapCell& cell);
    // The square as seen: its fill laid over `background` (opaque).
    static QColor shownFill(const HeatMapCell& cell, const QColor& background);
    // The WCAG contrast ratio of two opaque colours, from 1 to 21.
    static double contrastRatio(const QColor& a, const QColor& b);
    // The two colours a percentage is written in: whichever contrasts more with its square is used, so
    // every label reads at 4.5:1 at least, on light and dark backgrounds alike.
    static QColor darkLabelColor() { return QColor(Qt::black); }
    static QColor lightLabelColor() { return QColor(Qt::white); }
    static bool usesLightText(const HeatMapCell& cell, const QColor& background);
    // What the map is laid over: a chart card's fill on the window.
    static QColor cardBackground();

signals:
    void cellsChanged();
    void layoutChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // One picture holding each label in each of the two text colours, with where each one sits in it.
    struct Labels {
        QImage image;
        QHash<QString, QRect> dark;  // in pixels of `image`
        QHash<QString, QRect> light; // the same texts in the colour for dark squares
        double devicePixelRatio = 1;
        int version = 0;
    };

    void contentChanged();
    void updateImplicitSize();
    void buildLabels(double devicePixelRatio);
    // The part of the map the window shows, in whole logical pixels: the map clipped by each clipping
    // item above it and by the window.
    QRectF shownArea() const;
    void followShownArea();

    QPointer<HeatMapCellModel> m_cells;
    int m_columns = 1;
    double m_cellSize = 60;
    double m_spacing = 1;
    Labels m_labels;
    bool m_labelsStale = true;
    // Under the software renderer only the shown part is painted, and painted again whenever it moves.
    QRectF m_shownArea;
    QMetaObject::Connection m_frames;
};
