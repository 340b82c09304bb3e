#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Keeps the keyboard focus in sight inside a scrolling view (a Flickable, or a ScrollView's content
// item): when a control inside the view takes the focus, the view scrolls the least that shows the
// entry holding it (the child of the view's layout, e.g. a card of a row) or, for an entry larger
// than the view, the control itself. Tabbing through a long list or a wide strip thus never leaves the
// focus out of sight.
class FocusReveal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    // Room kept clear on either side of what is revealed.
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    explicit FocusReveal(QObject* parent = nullptr);

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    double margin() const { return m_margin; }
    void setMargin(double margin);

    // The scroll position that brings the span [start, end] of the content into a view of `viewLength`
    // now at `position`: unchanged when the span is inside already, else the least move that shows it
    // (its start when it is longer than the view), never past either end of the content.
    static double positionFor(double start, double end, double position, double viewLength,
                              double contentLength);

    // Scrolls so that `item`, which lies inside the view, is shown as described above.
    Q_INVOKABLE void reveal(QQuickItem* item);

signals:
    void viewChanged();
    void orientationChanged();
    void marginChanged();

private:
    void watchWindow();
    void focusMoved();

    QPointer<QQuickItem> m_view;
    Qt::Orientation m_orientation = Qt::Vertical;
    double m_margin = 12;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
};
