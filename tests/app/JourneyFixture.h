#pragma once

#include "AppHarness.h"
#include "ComposeFixture.h"

#include <QtTest>

// Stops the test at once when a helper has already failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace Journey {

// The judge's reply: a short verdict and the scores block the radar card is drawn from.
inline QByteArray judgeReply(const QStringList& models) {
    QStringList scores;
    for (qsizetype i = 0; i < models.size(); ++i)
        scores << QStringLiteral("\"%1\": [%2, %3, 7]").arg(models[i]).arg(6 + i).arg(8 - i);
    return anthropicReply(QStringLiteral("The first answer is the most thorough.\n\n```scores\n"
                                         "{\"dimensions\": [\"Accuracy\", \"Completeness\", \"Clarity\"], "
                                         "\"models\": {%1}}\n```\n")
                              .arg(scores.join(QStringLiteral(", "))));
}

// What keyClicks does for widgets: one key press per character (ASCII only).
inline void typeKeys(QWindow* window, const QString& text) {
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Focuses the field with a click and replaces its text by typing, as a user would.
inline void typeInto(const AppHarness& h, const QString& objectName, const QString& text) {
    CHECKED(h.click(objectName));
    QQuickItem* field = h.item(objectName);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(field->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field->window(), Qt::Key_Backspace);
    typeKeys(field->window(), text);
}

// The row of the judge picker that offers this configuration name, or -1.
inline int judgeRow(ComposeViewModel* compose, const QString& name) {
    const JudgeOptionModel* options = compose->judgeOptions();
    for (int row = 0; row < options->count(); ++row) {
        if (options->config(row).name == name)
            return row;
    }
    return -1;
}

} // namespace Journey
