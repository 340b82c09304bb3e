/*
 * Draws the heat map as one Qt Quick item. Cells are laid out row-major in m_columns columns of
 * fixed size and spacing. Their labels are pre-rendered, in dark and light versions, into one
 * atlas image. Changes to the model, layout or palette go through contentChanged, which resizes
 * the item and asks for a polish and a repaint. updatePolish rebuilds the atlas and records the
 * shown area, and updatePaintNode uses both. With hardware rendering, squares and labels are two
 * geometry nodes, the labels textured from the atlas. With the software renderer, only the shown
 * part is painted into one image, repainted when a scroll moves it.
 */
#include "analysis/HeatMap.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGTransformNode>
#include <QSGVertexColorMaterial>
#include <QSet>

#include <cmath>
#include <memory>

namespace {

// Holds the labels' texture for as long as the drawn quads use it. It is an identity transform node: the
// software renderer places a node added to a drawn tree by the nearest transform node above it, and under
// a plain node the map's later pictures were drawn at the window's top-left corner.
class HeatMapNode : public QSGTransformNode {
public:
    // Texture made from m_labels.image. It stays null under the software renderer.
    std::unique_ptr<QSGTexture> texture;
    // The m_labels.version this texture came from. The -1 makes the first paint with built labels
    // create it.
    int labelsVersion = -1;
    // Children of this node in the tree. They are reset to null whenever the children are deleted,
    // so they never point at freed nodes.
    QSGGeometryNode* squares = nullptr;
    QSGGeometryNode* labels = nullptr;
    // The painted picture of the map's shown part, for the software renderer.
    std::unique_ptr<QSGTexture> pictureTexture;
};

void setQuad(QSGGeometry::ColoredPoint2D* v, const QRectF& r, const QColor& color) {
    // The vertex colour material takes premultiplied colours.
    const auto a = uchar(color.alpha());
    // For example, a channel of 200 at alpha 128 becomes 200 * 128 / 255 = 100 after integer
    // division.
    const auto c = [&](int channel) { return uchar(channel * color.alpha() / 255); };
    const uchar red = c(color.red()), green = c(color.green()), blue = c(color.blue());
    const float l = float(r.left()), t = float(r.top()), rt = float(r.right()), b = float(r.bottom());
    // Two triangles per square, six vertices, in the order DrawTriangles expects: top-left,
    // top-right, bottom-left, then top-right, bottom-right, bottom-left.
    v[0].set(l, t, red, green, blue, a);
    v[1].set(rt, t, red, green, blue, a);
    v[2].set(l, b, red, green, blue, a);
    v[3].set(rt, t, red, green, blue, a);
    v[4].set(rt, b, red, green, blue, a);
    v[5].set(l, b, red, green, blue, a);
}

void setQuad(QSGGeometry::TexturedPoint2D* v, const QRectF& r, const QRectF& tex) {
    const float l = float(r.left()), t = float(r.top()), rt = float(r.right()), b = float(r.bottom());
    const float tl = float(tex.left()), tt = float(tex.top()), tr = float(tex.right()),
                tb = float(tex.bottom());
    // Same vertex order as the coloured quad, with the texture corners matching the screen
    // corners.
    v[0].set(l, t, tl, tt);
    v[1].set(rt, t, tr, tt);
    v[2].set(l, b, tl, tb);
    v[3].set(rt, t, tr, tt);
    v[4].set(rt, b, tr, tb);
    v[5].set(l, b, tl, tb);
}

void deleteChildren(QSGNode* node) {
    // Each child is unlinked before it is deleted, so the parent never holds a freed child.
    while (QSGNode* child = node->firstChild()) {
        node->removeChildNode(child);
        delete child;
    }
}

} // namespace

HeatMap::HeatMap(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(Theme::instance(), &Theme::paletteChanged, this, [this] {
        // A palette change redraws the labels in the new text colours.
        m_labelsStale = true;
        contentChanged();
    });
}

void HeatMap::setCells(HeatMapCellModel* cells) {
    if (cells == m_cells)
        return;
    if (m_cells)
        disconnect(m_cells, nullptr, this, nullptr);
    m_cells = cells;
    if (cells) {
        connect(cells, &QAbstractItemModel::dataChanged, this, &HeatMap::contentChanged);
        connect(cells, &QAbstractItemModel::rowsInserted, this, &HeatMap::contentChanged);
        connect(cells, &QAbstractItemModel::rowsRemoved, this, &HeatMap::contentChanged);
        connect(cells, &QAbstractItemModel::modelReset, this, &HeatMap::contentChanged);
        connect(cells, &QAbstractItemModel::layoutChanged, this, &HeatMap::contentChanged);
    }
    emit cellsChanged();
    contentChanged();
}

void HeatMap::setColumns(int columns) {
    // At least one column, so the divisions by m_columns in the layout and in painting never
    // divide by zero.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    emit layoutChanged();
    contentChanged();
}

void HeatMap::setCellSize(double size) {
    if (size == m_cellSize)
        return;
    m_cellSize = size;
    emit layoutChanged();
    contentChanged();
}

void HeatMap::setSpacing(double spacing) {
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    emit layoutChanged();
    contentChanged();
}

// For example, size 40 and spacing 4 put cell (row 2, column 1) at x 44, y 88.
QRectF HeatMap::cellRect(int row, int column) const {
    const double step = m_cellSize + m_spacing;
    return {column * step, row * step, m_cellSize, m_cellSize};
}

QColor HeatMap::fill(const HeatMapCell& cell) {
    return Theme::opacity(Theme::color(cell.color), cell.tintOpacity);
}

QColor HeatMap::shownFill(const HeatMapCell& cell, const QColor& background) {
    const QColor top = fill(cell);
    const double a = top.alphaF();
    // The fill is alpha-blended over an opaque background to give the colour actually seen, which
    // is what the text contrast is judged against.
    return QColor::fromRgbF(float(top.redF() * a + background.redF() * (1 - a)),
                            float(top.greenF() * a + background.greenF() * (1 - a)),
                            float(top.blueF() * a + background.blueF() * (1 - a)));
}

double HeatMap::contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            // sRGB channels are linearised, then weighted into relative luminance. Adding 0.05 to
            // both makes white against black give 21.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool HeatMap::usesLightText(const HeatMapCell& cell, const QColor& background) {
    const QColor square = shownFill(cell, background);
    // The label colour that contrasts more with the shown square wins. A tie goes to dark text.
    return contrastRatio(lightLabelColor(), square) > contrastRatio(darkLabelColor(), square);
}

QColor HeatMap::cardBackground() {
    const Theme* theme = Theme::instance();
    return Theme::blend(theme->controlBackground(), theme->windowBackground(), 0.7);
}

void HeatMap::contentChanged() {
    updateImplicitSize();
    // polish leads to updatePolish, which rebuilds the labels before the next frame. update then
    // leads to updatePaintNode.
    polish();
    update();
}

void HeatMap::updateImplicitSize() {
    const qsizetype count = m_cells ? m_cells->rows().size() : 0;
    if (count == 0) {
        setImplicitSize(0, 0);
        return;
    }
    // For example, 10 cells in 4 columns make 3 rows and 4 columns. The last spacing is left off,
    // so 4 cells of 40 with spacing 4 span 172.
    const qsizetype rows = (count + m_columns - 1) / m_columns;
    const qsizetype columns = std::min<qsizetype>(count, m_columns);
    const double step = m_cellSize + m_spacing;
    setImplicitSize(columns * step - m_spacing, rows * step - m_spacing);
}

void HeatMap::itemChange(ItemChange change, const ItemChangeData& value) {
    // A new pixel ratio or a new window needs the labels rendered again at the window's ratio.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        m_labelsStale = true;
        polish();
        update();
    }
    if (change == ItemSceneChange) {
        // Only the current window's afterAnimating connection is kept. value.window is null when
        // the item leaves its window.
        disconnect(m_frames);
        if (value.window)
            m_frames = connect(value.window, &QQuickWindow::afterAnimating, this, &HeatMap::followShownArea);
    }
    QQuickItem::itemChange(change, value);
}

void HeatMap::updatePolish() {
    if (!window())
        return;
    buildLabels(window()->effectiveDevicePixelRatio());
    // Stored so that the paint pass works from the area known at polish time, and so that
    // followShownArea has a value to compare against.
    m_shownArea = shownArea();
}

QRectF HeatMap::shownArea() const {
    QRectF area = boundingRect();
    // Each clipping ancestor narrows the area to its own rectangle, mapped into the map's
    // coordinates. The walk stops once nothing is left.
    for (QQuickItem* item = parentItem(); item && !area.isEmpty(); item = item->parentItem()) {
        if (item->clip())
            area &= mapRectFromItem(item, item->boundingRect());
    }
    if (window())
        area &= mapRectFromScene(QRectF(QPointF(0, 0), QSizeF(window()->size())));
    if (area.isEmpty())
        return {};
    // Rounded outward to whole points, so a partly shown edge row or column is still painted.
    return QRectF(QPointF(std::floor(area.left()), std::floor(area.top())),
                  QPointF(std::ceil(area.right()), std::ceil(area.bottom())));
}

// Called before each frame: a scroll of any view around the map shows another part of it.
void HeatMap::followShownArea() {
    // Only the software path paints just the shown part. The hardware path builds geometry for the
    // whole map.
    if (!window() || window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return;
    const QRectF area = shownArea();
    if (area != m_shownArea) {
        m_shownArea = area;
        // Only a real change of the area asks for a new picture, so still frames cost just this
        // computation.
        update();
    }
}

void HeatMap::buildLabels(double devicePixelRatio) {
    QSet<QString> texts;
    if (m_cells) {
        for (const HeatMapCell& cell : m_cells->rows()) {
            if (!cell.text.isEmpty())
                texts.insert(cell.text);
        }
    }
    bool missing = false;
    // Checking the dark table is enough, since both tables are filled from the same sorted list.
    for (const QString& text : std::as_const(texts))
        missing = missing || !m_labels.dark.contains(text);
    // Nothing to redraw: every text has a slot, the palette is unchanged and the ratio matches.
    if (!missing && !m_labelsStale && devicePixelRatio == m_labels.devicePixelRatio)
        return;
    // Labels drawn before stay in the picture, so that answers arriving one by one rarely draw it again.
    for (auto it = m_labels.dark.cbegin(); it != m_labels.dark.cend(); ++it)
        texts.insert(it.key());
    QStringList sorted(texts.cbegin(), texts.cend());
    sorted.sort();

    const QFont font = Theme::monospaced(Theme::caption2());
    const QFontMetricsF metrics(font);
    // Slots are measured in device pixels with one point of margin on each side, so the atlas
    // matches the screen's resolution.
    const int slotHeight = int(std::ceil((metrics.height() + 2) * devicePixelRatio));
    const int maxWidth = 1024;
    QHash<QString, QRect> dark;
    QHash<QString, QRect> light;
    int x = 0;
    int y = 0;
    int width = 1;
    // The dark copies come first and the light copies follow in the same rows, packed left to
    // right and wrapping at 1024 pixels. A text wider than that is placed anyway at the start of a
    // row.
    for (QHash<QString, QRect>* places : {&dark, &light}) {
        for (const QString& text : std::as_const(sorted)) {
            const int slotWidth = int(std::ceil((metrics.horizontalAdvance(text) + 2) * devicePixelRatio));
            if (x > 0 && x + slotWidth > maxWidth) {
                x = 0;
                y += slotHeight;
            }
            places->insert(text, QRect(x, y, slotWidth, slotHeight));
            x += slotWidth;
            width = std::max(width, x);
        }
    }
    // The image is exactly as tall as the last row used.
    QImage image(width, y + slotHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The painter works in points on a device-pixel image, which is why slot corners are
        // divided back by the ratio.
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setFont(font);
        const auto draw = [&](const QHash<QString, QRect>& places, const QColor& color) {
            painter.setPen(color);
            for (auto it = places.cbegin(); it != places.cend(); ++it) {
                const QPointF origin = QPointF(it.value().topLeft()) / devicePixelRatio;
                // The baseline sits one point plus the ascent below the slot's top.
                painter.drawText(origin + QPointF(1, 1 + metrics.ascent()), it.key());
            }
        };
        draw(dark, darkLabelColor());
        draw(light, lightLabelColor());
    }
    m_labels.image = image;
    m_labels.dark = dark;
    m_labels.light = light;
    m_labels.devicePixelRatio = devicePixelRatio;
    // The new version tells updatePaintNode to make a new texture and rebuild the quads.
    ++m_labels.version;
    m_labelsStale = false;
}

QSGNode* HeatMap::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<HeatMapNode*>(old);
    if (!node)
        node = new HeatMapNode;
    const QList<HeatMapCell> none;
    const QList<HeatMapCell>& cells = m_cells ? m_cells->rows() : none;
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    // A null image means labels were never built, and the node keeps what it has.
    if (node->labelsVersion != m_labels.version && !m_labels.image.isNull()) {
        // The quads that use the old texture are rebuilt below before anything draws again.
        deleteChildren(node);
        node->squares = nullptr;
        node->labels = nullptr;
        // The software path paints straight from m_labels.image, so no texture is made for it.
        node->texture.reset(software ? nullptr : window()->createTextureFromImage(m_labels.image));
        node->labelsVersion = m_labels.version;
    }

    const double dpr = m_labels.devicePixelRatio;
    // Each label is centred in its square and placed on whole pixels, so it is drawn as crisp as text.
    const auto labelRect = [&](const QRectF& square, const QRect& slot) {
        const QSizeF size = QSizeF(slot.size()) / dpr;
        const QPointF at = square.center() - QPointF(size.width(), size.height()) / 2;
        // For example, at ratio 2 an x of 10.3 points becomes 20.6 pixels, which rounds to 21,
        // putting the label at 10.5 points.
        return QRectF(QPointF(std::round(at.x() * dpr), std::round(at.y() * dpr)) / dpr, size);
    };
    const QColor background = cardBackground();
    const auto slotOf = [&](const HeatMapCell& cell) -> const QRect* {
        const QHash<QString, QRect>& places =
            usesLightText(cell, background) ? m_labels.light : m_labels.dark;
        const auto it = places.constFind(cell.text);
        return cell.text.isEmpty() || it == places.cend() ? nullptr : &it.value();
    };
    // Cell i sits in row i / m_columns and column i % m_columns. For example, cell 7 of 3 columns
    // is at row 2, column 1.
    const auto square = [&](qsizetype i) { return cellRect(int(i / m_columns), int(i % m_columns)); };

    if (software) {
        // The software renderer draws no custom geometry, and a node per square and label would be
        // thousands of nodes to walk on every frame: the shown part of the map is painted as one image.
        const QRectF area = m_shownArea;
        const QSize pixels(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr)));
        if (pixels.isEmpty()) {
            deleteChildren(node);
            node->pictureTexture.reset();
            return node;
        }
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter works in points while the image holds device pixels.
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // Shifted so the shown area's top-left corner lands at the image's origin.
            painter.translate(-area.topLeft());
            const double step = m_cellSize + m_spacing;
            // Only the rows and columns that meet the shown area are painted. For example, a step
            // of 44 and a top at 100 start at row 2.
            const int firstRow = std::max(0, int(area.top() / step));
            const int lastRow = int(area.bottom() / step);
            const int firstColumn = std::max(0, int(area.left() / step));
            const int lastColumn = std::min(m_columns - 1, int(area.right() / step));
            for (int row = firstRow; row <= lastRow; ++row) {
                for (int column = firstColumn; column <= lastColumn; ++column) {
                    const qsizetype i = qsizetype(row) * m_columns + column;
                    // Past the last cell of a partial final row, so the rest of this row has no
                    // cells.
                    if (i >= cells.size())
                        break;
                    painter.fillRect(square(i), fill(cells[i]));
                    if (const QRect* slot = slotOf(cells[i]))
                        painter.drawImage(labelRect(square(i), *slot), m_labels.image, QRectF(*slot));
                }
            }
        }
        // The node is given its new picture before it joins the tree, and the old picture is freed after.
        QSGImageNode* picture = window()->createImageNode();
        std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(image));
        picture->setTexture(texture.get());
        picture->setRect(QRectF(area.topLeft(), QSizeF(pixels) / dpr));
        deleteChildren(node);
        node->appendChildNode(picture);
        // Replacing pictureTexture frees the old picture's texture only after deleteChildren has
        // removed the image node that used it.
        node->pictureTexture = std::move(texture);
        return node;
    }

    // Atlas size in pixels, for turning slot rectangles into texture coordinates. The 1 by 1
    // fallback avoids dividing by zero when there is no texture.
    const QSizeF atlas = node->texture ? QSizeF(node->texture->textureSize()) : QSizeF(1, 1);
    if (!node->squares) {
        node->squares = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->squares->setGeometry(geometry);
        node->squares->setMaterial(new QSGVertexColorMaterial);
        node->squares->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        node->appendChildNode(node->squares);
    }
    // The label node is made only once a texture exists. Its material points at the texture this
    // node owns, which must outlive it.
    if (!node->labels && node->texture) {
        node->labels = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->labels->setGeometry(geometry);
        auto* material = new QSGTextureMaterial;
        material->setTexture(node->texture.get());
        // Labels sit on whole device pixels at the atlas's own scale, so nearest sampling copies
        // them without blurring.
        material->setFiltering(QSGTexture::Nearest);
        material->setFlag(QSGMaterial::Blending);
        node->labels->setMaterial(material);
        node->labels->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        node->appendChildNode(node->labels);
    }

    QSGGeometry* squares = node->squares->geometry();
    // Every square is rewritten on each hardware paint, six vertices per cell. Labels are counted
    // in the same pass so their buffer gets its exact size.
    squares->allocate(int(cells.size() * 6));
    QSGGeometry::ColoredPoint2D* sv = squares->vertexDataAsColoredPoint2D();
    qsizetype labelCount = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        setQuad(sv + i * 6, square(i), fill(cells[i]));
        labelCount += slotOf(cells[i]) ? 1 : 0;
    }
    node->squares->markDirty(QSGNode::DirtyGeometry);

    if (!node->labels)
        return node;
    QSGGeometry* labels = node->labels->geometry();
    labels->allocate(int(labelCount * 6));
    QSGGeometry::TexturedPoint2D* lv = labels->vertexDataAsTexturedPoint2D();
    const QRectF sub = node->texture->normalizedTextureSubRect();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QRect* slot = slotOf(cells[i]);
        if (!slot)
            continue;
        // Slot pixels are scaled into normalizedTextureSubRect, so the coordinates stay right when
        // that rectangle is not the whole unit square.
        const QRectF tex(sub.x() + sub.width() * slot->x() / atlas.width(),
                         sub.y() + sub.height() * slot->y() / atlas.height(),
                         sub.width() * slot->width() / atlas.width(),
                         sub.height() * slot->height() / atlas.height());
        setQuad(lv, labelRect(square(i), *slot), tex);
        lv += 6;
    }
    node->labels->markDirty(QSGNode::DirtyGeometry);
    return node;
}
