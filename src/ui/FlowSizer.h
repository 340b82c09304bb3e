#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Tells a FlowView how large each entry's item is without building the item, so a view of thousands of
// entries can place them all and build only those in sight. By default an entry's size is the value of
// its `sizeRole` (a size). Subclasses measure instead; they emit `changed` whenever every size may differ.
class FlowSizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sizeRole READ sizeRole WRITE setSizeRole NOTIFY changed)

public:
    explicit FlowSizer(QObject* parent = nullptr);

    QString sizeRole() const { return m_sizeRole; }
    void setSizeRole(const QString& role);

    // The ideal sizes of the items of rows `first` to `last`, both included. Asked for many rows at once
    // so that a measure looks its roles up once.
    virtual QList<QSizeF> idealSizes(const QAbstractItemModel& model, int first, int last) const;

signals:
    void changed();

protected:
    // The number of the role named `name`, or -1 when the model has none.
    static int roleNumber(const QAbstractItemModel& model, const QString& name);

private:
    QString m_sizeRole;
};
