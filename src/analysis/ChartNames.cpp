#include "analysis/ChartNames.h"

#include "store/TextMeasure.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

namespace ChartNames {

namespace {

const QChar ellipsis(0x2026);

bool isSeparator(QChar c) {
    return c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('/') ||
           c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char('(') || c == QLatin1Char(')');
}

// The user-perceived characters of a text, each as its own string.
QStringList graphemes(const QString& text) {
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        parts.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return parts;
}

// Length of the beginning every name shares, ending just after a separator, so a word is never split.
qsizetype sharedStart(const QStringList& names) {
    qsizetype common = names.first().size();
    for (const QString& name : names) {
        qsizetype i = 0;
        while (i < common && i < name.size() && name[i] == names.first()[i])
            ++i;
        common = i;
    }
    while (common > 0 && !isSeparator(names.first()[common - 1]))
        --common;
    for (const QString& name : names) // every label keeps something of its own
        if (name.size() <= common)
            return 0;
    return common;
}

// Length of the ending every name shares, starting at a separator.
qsizetype sharedEnd(const QStringList& names) {
    qsizetype common = names.first().size();
    for (const QString& name : names) {
        qsizetype i = 0;
        while (i < common && i < name.size() &&
               name[name.size() - 1 - i] == names.first()[names.first().size() - 1 - i])
            ++i;
        common = i;
    }
    const QString& first = names.first();
    while (common > 0 && !isSeparator(first[first.size() - common]))
        --common;
    for (const QString& name : names)
        if (name.size() <= common)
            return 0;
    return common;
}

QString cutMiddle(const QString& text, qsizetype limit) {
    const QStringList parts = graphemes(text);
    if (parts.size() <= limit)
        return text;
    if (limit <= 1)
        return QString(ellipsis);
    // More of the start than of the end: the start names the model, the end tells variants apart.
    const qsizetype tail = (limit - 1) / 3;
    const qsizetype head = limit - 1 - tail;
    return parts.mid(0, head).join(QString()).trimmed() + ellipsis +
           parts.mid(parts.size() - tail).join(QString()).trimmed();
}

} // namespace

QStringList distinct(const QStringList& names, qsizetype limit) {
    bool allFit = true;
    for (const QString& name : names)
        allFit = allFit && TextMeasure::graphemeCount(name) <= limit;
    if (allFit || names.isEmpty())
        return names;

    QSet<QString> unique(names.cbegin(), names.cend());
    QStringList cores = names;
    if (unique.size() >= 2) {
        const qsizetype start = sharedStart(names);
        for (QString& core : cores)
            core = core.mid(start);
        const qsizetype end = sharedEnd(cores);
        for (QString& core : cores)
            core.chop(end);
        for (QString& core : cores)
            core = core.trimmed();
    }

    QStringList labels;
    QHash<QString, QString> labelOf; // name -> label, so equal names share one
    QHash<QString, int> uses;        // label -> how many different names have it
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (labelOf.contains(names[i])) {
            labels.append(labelOf.value(names[i]));
            continue;
        }
        QString label = cutMiddle(cores[i], limit);
        if (const int n = uses.value(label); n > 0) {
            // Two names cut to one label: the later one is numbered, within the limit.
            const QString mark = QStringLiteral(" #%1").arg(n + 1);
            label = cutMiddle(cores[i], std::max<qsizetype>(1, limit - mark.size())) + mark;
        }
        uses[label] += 1;
        labelOf.insert(names[i], label);
        labels.append(label);
    }
    return labels;
}

} // namespace ChartNames
