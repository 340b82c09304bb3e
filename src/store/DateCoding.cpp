#include "store/DateCoding.h"

#include <QRegularExpression>
#include <QUuid>

QString encodeDatabaseDate(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> decodeDatabaseDate(const QString& text) {
    // YYYY-MM-DD[( |T)HH:MM[:SS[.fraction]]][Z]
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?Z?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int ms = 0;
    if (match.hasCaptured(7)) {
        QString fraction = match.captured(7).left(3);
        while (fraction.size() < 3)
            fraction.append(u'0');
        ms = fraction.toInt();
    }
    const QTime time(match.hasCaptured(4) ? match.captured(4).toInt() : 0,
                     match.hasCaptured(5) ? match.captured(5).toInt() : 0,
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QDateTime currentDatabaseDate() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString newRecordId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
