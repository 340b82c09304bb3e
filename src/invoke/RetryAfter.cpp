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
    for (const char* format :
         {"ddd, dd MMM yyyy hh:mm:ss 'GMT'", "dddd, dd-MMM-yy hh:mm:ss 'GMT'", "ddd MMM d hh:mm:ss yyyy"}) {
        QDateTime date = c.toDateTime(text, QString::fromLatin1(format));
        if (date.isValid()) {
            // Two-digit years of the RFC 850 form belong to this century.
            if (date.date().year() < 1970)
                date = date.addYears(100);
            date.setTimeZone(QTimeZone::utc());
            return date;
        }
    }
    return {};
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
