#pragma once

// Binding record fields to statements and reading columns back by name. Private to the store.

#include "store/DatabaseQueue.h"
#include "store/DateCoding.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace recordcoding {

inline void bind(SQLite::Statement& s, const char* name, const QString& v) {
    s.bind(name, v.toStdString());
}
inline void bind(SQLite::Statement& s, const char* name, double v) {
    s.bind(name, v);
}
inline void bind(SQLite::Statement& s, const char* name, int v) {
    s.bind(name, v);
}
inline void bind(SQLite::Statement& s, const char* name, qint64 v) {
    s.bind(name, static_cast<int64_t>(v));
}
inline void bind(SQLite::Statement& s, const char* name, bool v) {
    s.bind(name, v ? 1 : 0);
}
inline void bind(SQLite::Statement& s, const char* name, const QDateTime& v) {
    s.bind(name, encodeDatabaseDate(v).toStdString());
}
template <class T> void bind(SQLite::Statement& s, const char* name, const std::optional<T>& v) {
    if (v)
        bind(s, name, *v);
    else
        s.bind(name); // NULL
}

// Column access by name with the record's field type. A NULL in a non-optional field is an error.
class Row {
public:
    explicit Row(SQLite::Statement& statement) : m_s(statement) {}

    QString text(const char* name) const { return fromColumn(required(name)); }
    std::optional<QString> optText(const char* name) const {
        auto c = m_s.getColumn(name);
        if (c.isNull())
            return std::nullopt;
        return fromColumn(c);
    }
    double real(const char* name) const { return required(name).getDouble(); }
    std::optional<double> optReal(const char* name) const {
        auto c = m_s.getColumn(name);
        if (c.isNull())
            return std::nullopt;
        return c.getDouble();
    }
    qint64 integer(const char* name) const { return required(name).getInt64(); }
    std::optional<qint64> optInteger(const char* name) const {
        auto c = m_s.getColumn(name);
        if (c.isNull())
            return std::nullopt;
        return c.getInt64();
    }
    bool boolean(const char* name) const { return required(name).getInt64() != 0; }
    QDateTime date(const char* name) const {
        const QString raw = text(name);
        auto decoded = decodeDatabaseDate(raw);
        if (!decoded)
            throw DatabaseError(std::string("Could not read date from column ") + name + ": " +
                                raw.toStdString());
        return *decoded;
    }

private:
    // By byte count, not up to the first NUL: stored text may contain one.
    static QString fromColumn(const SQLite::Column& c) {
        const char* text = c.getText(); // SQLite wants the text asked for before its size
        return QString::fromUtf8(text, c.getBytes());
    }
    SQLite::Column required(const char* name) const {
        auto c = m_s.getColumn(name);
        if (c.isNull())
            throw DatabaseError(std::string("Unexpected NULL in column ") + name);
        return c;
    }
    SQLite::Statement& m_s;
};

template <class Record, class Decode> QList<Record> collect(SQLite::Statement& s, Decode decode) {
    QList<Record> records;
    while (s.executeStep()) {
        Row row(s);
        records.append(decode(row));
    }
    return records;
}

template <class Record, class Decode>
QList<Record> fetchAll(DatabaseTransaction& db, const std::string& sql, Decode decode) {
    SQLite::Statement s = db.prepare(sql);
    return collect<Record>(s, decode);
}

} // namespace recordcoding
