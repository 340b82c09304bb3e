#pragma once

#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"
#include <QByteArray>
#include <QJsonObject>
#include <QList>

// A stored run as the command line prints it: the window's Markdown report, one JSON object, or CSV rows.
namespace RunReport {

enum class Format { markdown, json, csv };

// The run and its results (text, error, latency, tokens, status and the judge's scores of each) and the
// judge's whole scores table, or null when there is none.
QJsonObject toJson(const ComparisonRun& run, const QList<ComparisonResult>& results);

// The header line of csvRows, with its line feed.
QByteArray csvHeader();
// One line per result, quoted as RFC 4180 asks (CRLF-free fields are left bare).
QByteArray csvRows(const ComparisonRun& run, const QList<ComparisonResult>& results);

// The whole report in the format; JSON is one compact object on one line.
QByteArray render(Format format, const ComparisonRun& run, const QList<ComparisonResult>& results,
                  bool withCsvHeader);

} // namespace RunReport
