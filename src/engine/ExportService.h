#pragma once

#include "engine/LiveResult.h"

#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"
#include <QList>
#include <QString>
#include <optional>

// The Markdown report of one run, and saving it to the "reports" folder of the application folder.
namespace ExportService {

QString generateMarkdown(const ComparisonRun& run, const QList<ComparisonResult>& results);
// Live entries carry no temperature, so every row of this form shows 0.7.
QString generateMarkdown(const ComparisonRun& run, const QList<LiveResult>& liveResults);

// Text from outside (an error message) made safe to stand inside a line of the report: Markdown and HTML
// characters are backslash-escaped, and line breaks keep to the block quote it stands in.
QString escapeInline(const QString& text);

// "1.2s" above 999 ms, otherwise "999ms".
QString formatLatency(qint64 ms);

// Writes the report atomically as UTF-8 (file 0600, folder 0700) and returns its path, or nothing when it
// could not be written.
std::optional<QString> saveReport(const QString& markdown);

} // namespace ExportService
