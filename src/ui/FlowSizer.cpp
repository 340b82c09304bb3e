/*
 * Reports each row's ideal size as the value of the role named sizeRole, resolving that name to a
 * role number once per batch; setting a different name emits changed, which a FlowView answers by
 * measuring every entry again.
 */
#include "ui/FlowSizer.h"

FlowSizer::FlowSizer(QObject* parent) : QObject(parent) {}

void FlowSizer::setSizeRole(const QString& role) {
    if (m_sizeRole == role)
        return;
    m_sizeRole = role;
    emit changed();
}

int FlowSizer::roleNumber(const QAbstractItemModel& model, const QString& name) {
    return model.roleNames().key(name.toUtf8(), -1);
}

QList<QSizeF> FlowSizer::idealSizes(const QAbstractItemModel& model, int first, int last) const {
    const int role = roleNumber(model, m_sizeRole);
    QList<QSizeF> sizes;
    sizes.reserve(last - first + 1);
    for (int row = first; row <= last; ++row)
        sizes.append(role < 0 ? QSizeF() : model.data(model.index(row, 0), role).toSizeF());
    return sizes;
}
