#pragma once

#include <QStringList>
#include <sqlite3.h>

// Runs SQL on a file through a separate raw connection, outside the store; each row comes back as its cells
// joined by "|", NULL as "NULL". A read-only opening leaves a copy under test exactly as it was.
inline QStringList rawQuery(const QString& path, const QString& sql,
                            int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, openFlags, nullptr);
    QStringList rows;
    sqlite3_exec(
        db, sql.toUtf8().constData(),
        [](void* out, int n, char** values, char**) {
            QStringList cells;
            for (int i = 0; i < n; ++i)
                cells.append(values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
            static_cast<QStringList*>(out)->append(cells.join(QLatin1Char('|')));
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
}
