#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <chrono>
#include <optional>

// The delay a reply's Retry-After header asks for: a number of seconds or an HTTP date. Whatever cannot be
// read as one delay (negative or fractional seconds, a malformed date, more digits than any sensible wait,
// several different values) counts as no header; a date in the past asks for no delay.
namespace RetryAfter {

std::optional<std::chrono::milliseconds> parse(const QList<QByteArray>& values, const QDateTime& now);

} // namespace RetryAfter
