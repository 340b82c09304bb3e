#pragma once

#include "app/cards/ComparisonCardStripModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// One card of a strip opened alone: which one, and the steps to its neighbours in strip order. The card is
// followed by its key, so answers arriving (cards inserted before it, a radar card appearing) never swap
// the card being read; when its card goes away, the focus closes.
class StripFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ComparisonCardStripModel* strip READ strip WRITE setStrip NOTIFY stripChanged)
    // The strip row shown alone, or -1 while every card shows in the strip.
    Q_PROPERTY(int row READ row NOTIFY changed)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    // "3 of 12": where the card stands among all cards of the strip.
    Q_PROPERTY(QString position READ position NOTIFY changed)
    // What the card is called: the model's configuration name, or the chart's title.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // How many answer cards (models' and the judge's) the strip holds: two are needed to compare.
    Q_PROPERTY(int answerCount READ answerCount NOTIFY answerCountChanged)

public:
    explicit StripFocus(QObject* parent = nullptr);

    ComparisonCardStripModel* strip() const { return m_strip; }
    void setStrip(ComparisonCardStripModel* strip);

    int row() const { return m_row; }
    bool isOpen() const { return m_row >= 0; }
    bool hasPrevious() const { return m_row > 0; }
    bool hasNext() const { return m_row >= 0 && m_strip && m_row + 1 < m_strip->rowCount(); }
    QString position() const;
    int answerCount() const { return m_answerCount; }
    QString title() const;
    static QString cardTitle(const ComparisonCardStripModel& strip, int row);

    // Opens the card of strip row `row` alone; a row that is not there changes nothing.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void close();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

signals:
    void stripChanged();
    void changed();
    void openChanged();
    void answerCountChanged();

private:
    void setRow(int row);
    // After the strip's rows moved: the row of the same card, or closed when it is gone.
    void follow();
    void countAnswers();

    QPointer<ComparisonCardStripModel> m_strip;
    QList<QMetaObject::Connection> m_connections;
    int m_row = -1;
    QString m_key;
    int m_answerCount = 0;
};
