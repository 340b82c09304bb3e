#include "invoke/RetryAfter.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>

namespace {

// Nine digits are more than thirty years; longer numbers are no request anybody means.
constexpr qsizetype maxSecondsDigits = 9;

std::optional<std::chrono::milliseconds> seconds(const QByteArray& value) {
    if (value.isEmpty() || value.size() > maxSecondsDigits)
        return std::nullopt;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return std::chrono::seconds(value.toLongLong());
}

// The three date forms HTTP allows: IMF-fixdate, the obsolete RFC 850 form and asctime().
QDateTime httpDate(const QByteArray& value) {
    const QString text = QString::fromLatin1(value).simplified();
    const QLocale c = QLocale::c();
    QDateTime date = c.toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!date.isValid())
        date = c.toDateTime(text, QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
    if (!date.isValid()) {
        // "Sunday, 06-Nov-94 08:49:37 GMT": its two-digit year is read as 19xx, so the weekday is left out
        // of the parse (it would not match) and a year before 1970 moved to this century.
        const qsizetype comma = text.indexOf(QLatin1String(", "));
        date = c.toDateTime(text.mid(comma + 2), QStringLiteral("dd-MMM-yy hh:mm:ss 'GMT'"));
        if (comma < 0 || !date.isValid())
            return {};
        if (date.date().year() < 1970)
            date = date.addYears(100);
    }
    date.setTimeZone(QTimeZone::utc());
    return date;
}

} // namespace

namespace RetryAfter {

std::optional<std::chrono::milliseconds> parse(const QList<QByteArray>& values, const QDateTime& now) {
    if (values.isEmpty())
        return std::nullopt;
    // A repeated header counts only when every copy says the same.
    const QByteArray value = values.first().trimmed();
    for (const QByteArray& other : values) {
        if (other.trimmed() != value)
            return std::nullopt;
    }
    if (auto delay = seconds(value))
        return delay;
    const QDateTime date = httpDate(value);
    if (!date.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(date)));
}

} // namespace RetryAfter
