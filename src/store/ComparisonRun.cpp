#include "store/ComparisonRun.h"

#include "store/RecordCoding.h"

using namespace recordcoding;

namespace {

ComparisonRun decode(const Row& row) {
    ComparisonRun r;
    r.id = row.text("id");
    r.systemPrompt = row.optText("systemPrompt");
    r.userPrompt = row.text("userPrompt");
    r.context = row.optText("context");
    r.createdAt = row.date("createdAt");
    return r;
}

const std::string kSelect = "SELECT id, systemPrompt, userPrompt, context, createdAt FROM comparisonRun";

} // namespace

QList<ComparisonRun> ComparisonRun::allOrdered(DatabaseTransaction& db) {
    return fetchAll<ComparisonRun>(db, kSelect + " ORDER BY createdAt DESC", decode);
}

QList<ComparisonRun> ComparisonRun::newestMatching(DatabaseTransaction& db, const QString& search,
                                                   qsizetype limit) {
    // Matched here rather than in SQL, whose case folding knows only ASCII letters.
    // Without a search SQLite keeps only the newest `limit` rows while it sorts.
    const std::string limitClause =
        search.isEmpty() && limit >= 0 ? " LIMIT " + std::to_string(limit) : std::string();
    SQLite::Statement s = db.prepare(kSelect + " ORDER BY createdAt DESC" + limitClause);
    QList<ComparisonRun> runs;
    while ((limit < 0 || runs.size() < limit) && s.executeStep()) {
        ComparisonRun run = decode(Row(s));
        if (search.isEmpty() || run.matches(search))
            runs.append(std::move(run));
    }
    return runs;
}

bool ComparisonRun::matches(const QString& text) const {
    return userPrompt.contains(text, Qt::CaseInsensitive) ||
           (systemPrompt && systemPrompt->contains(text, Qt::CaseInsensitive));
}

std::optional<ComparisonRun> ComparisonRun::fetchOne(DatabaseTransaction& db, const QString& id) {
    SQLite::Statement s = db.prepare(kSelect + " WHERE id = :id");
    bind(s, ":id", id);
    auto rows = collect<ComparisonRun>(s, decode);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void ComparisonRun::insert(DatabaseTransaction& db) const {
    SQLite::Statement s =
        db.prepare("INSERT INTO comparisonRun (id, systemPrompt, userPrompt, context, createdAt) "
                   "VALUES (:id, :systemPrompt, :userPrompt, :context, :createdAt)");
    bind(s, ":id", id);
    bind(s, ":systemPrompt", systemPrompt);
    bind(s, ":userPrompt", userPrompt);
    bind(s, ":context", context);
    bind(s, ":createdAt", createdAt);
    s.exec();
}

bool ComparisonRun::deleteOne(DatabaseTransaction& db, const QString& id) {
    // The results go first and explicitly, whether or not the connection enforces the cascade.
    SQLite::Statement results = db.prepare("DELETE FROM comparisonResult WHERE runId = :id");
    bind(results, ":id", id);
    results.exec();
    SQLite::Statement run = db.prepare("DELETE FROM comparisonRun WHERE id = :id");
    bind(run, ":id", id);
    return run.exec() > 0;
}
