#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Dates are stored as UTC text "YYYY-MM-DD HH:MM:SS.SSS".
QString encodeDatabaseDate(const QDateTime& date);
// Accepts the stored form and the shorter SQLite forms (no milliseconds, no seconds, date only, and the
// ISO "T" separator). Returns nothing for text that is not a date.
std::optional<QDateTime> decodeDatabaseDate(const QString& text);
// The current time truncated to whole milliseconds, so that a written date reads back equal.
QDateTime currentDatabaseDate();
// A fresh random UUID in its canonical upper-case form.
QString newRecordId();
