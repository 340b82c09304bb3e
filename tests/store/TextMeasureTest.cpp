// Lengths, prefixes and shortening in user-perceived characters: every text limit of the application
// (error bodies, labels, previews, the report's context) counts these.
#include "store/TextMeasure.h"

#include <QtTest>

class TestTextMeasure : public QObject {
    Q_OBJECT
private slots:
    void graphemes_data();
    void graphemes();
    void shortenedHugeText();
};

void TestTextMeasure::graphemes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    // graphemePrefix(text, 2)
    QTest::addColumn<QString>("firstTwo");
    // shortened(text, 3, 2, "..")
    QTest::addColumn<QString>("shortened");

    const QString accented = QStringLiteral("e\u0301");
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString syllable = QStringLiteral("\u1100\u1161\u11A8"); // conjoining jamo: one syllable
    const QString emoji = QStringLiteral("\U0001F600");

    QTest::newRow("empty") << QString() << qsizetype(0) << QString() << QString();
    QTest::newRow("one letter") << "a" << qsizetype(1) << "a"
                                << "a";
    QTest::newRow("at the limit") << "abc" << qsizetype(3) << "ab"
                                  << "abc";
    QTest::newRow("one over the limit") << "abcd" << qsizetype(4) << "ab"
                                        << "ab..";
    QTest::newRow("combining accents")
        << accented.repeated(4) << qsizetype(4) << accented.repeated(2) << accented.repeated(2) + "..";
    QTest::newRow("flags are pairs of code points")
        << flag.repeated(3) << qsizetype(3) << flag.repeated(2) << flag.repeated(3);
    QTest::newRow("joined emoji") << family.repeated(4) << qsizetype(4) << family.repeated(2)
                                  << family.repeated(2) + "..";
    QTest::newRow("surrogate pairs") << emoji.repeated(5) << qsizetype(5) << emoji.repeated(2)
                                     << emoji.repeated(2) + "..";
    QTest::newRow("hangul jamo") << syllable.repeated(3) << qsizetype(3) << syllable.repeated(2)
                                 << syllable.repeated(3);
    QTest::newRow("CR LF is one") << "a\r\nbc" << qsizetype(4) << "a\r\n"
                                  << "a\r\n..";
    QTest::newRow("mixed") << "x" + accented + flag + "y" << qsizetype(4) << "x" + accented
                           << "x" + accented + "..";
}

void TestTextMeasure::graphemes() {
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QFETCH(QString, firstTwo);
    QFETCH(QString, shortened);

    QCOMPARE(TextMeasure::graphemeCount(text), count);
    QCOMPARE(TextMeasure::graphemePrefix(text, 2), firstTwo);
    QCOMPARE(TextMeasure::graphemePrefix(text, 0), QString());
    QCOMPARE(TextMeasure::graphemePrefix(text, count + 1), text);
    QCOMPARE(TextMeasure::shortened(text, 3, 2, QStringLiteral("..")), shortened);
    // Keeping as many as the limit allows: the cut falls on the limit, never inside a character.
    const QString cut = TextMeasure::shortened(text, 1, 1, QStringLiteral("|"));
    QCOMPARE(cut, count > 1 ? TextMeasure::graphemePrefix(text, 1) + "|" : text);
}

void TestTextMeasure::shortenedHugeText() {
    // A text of many megabytes, as an error page can be: the result is its head whatever follows, also
    // when what follows is one unbroken cluster of combining marks.
    const QString tail = QString(QChar(0x0301)).repeated(4 * 1024 * 1024);
    QCOMPARE(TextMeasure::shortened(QStringLiteral("abcdef") + tail, 3, 3, QStringLiteral("...")),
             QStringLiteral("abc..."));
    QCOMPARE(TextMeasure::shortened(QStringLiteral("ab") + tail, 3, 3, QStringLiteral("...")),
             QStringLiteral("ab") + tail);
}

QTEST_GUILESS_MAIN(TestTextMeasure)
#include "TextMeasureTest.moc"
