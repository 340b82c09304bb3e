#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One configuration the judge picker offers.
struct JudgeOption {
    QString configId;
    QString name;
    QString unrunnableReason; // empty when the configuration can run
    bool operator==(const JudgeOption&) const = default;
};

// The judge picker's choices: those that can run first, then those that cannot, each part grouped by
// provider in the model picker's order. Replaced as a whole on each load.
class JudgeOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ConfigIdRole = Qt::UserRole + 1,
        NameRole,
        UnrunnableReasonRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    const QList<JudgeOption>& rows() const { return m_rows; }
    void setRows(const QList<JudgeOption>& rows);

signals:
    void countChanged();

private:
    QList<JudgeOption> m_rows;
};
