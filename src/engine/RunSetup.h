#pragma once

#include "store/LLMConfig.h"
#include "store/LLMProvider.h"
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class DatabaseTransaction;

// What a comparison is set up from, the same for the compose screen and the command line: the enabled
// configurations with their API keys filled in from the settings, which of them can run, the judge
// choices, and the rules for the prompt and for a file loaded as text.
namespace RunSetup {

struct Catalogue {
    // Enabled configurations, sortOrder then name.
    QList<LLMConfig> configs;
    QSet<LLMProvider> excludedProviders;
    QSet<LLMProvider> providersWithKeys;

    // Why the configuration cannot run, or nothing when it can; the model picker's greyed rows say this.
    std::optional<QString> unrunnableReason(const LLMConfig& config) const;
    bool isRunnable(const LLMConfig& config) const { return !unrunnableReason(config); }
    QList<LLMConfig> runnableConfigs() const;
    // The configurations a judge may be chosen from: reasoning models are left out.
    QList<LLMConfig> judgeCandidates() const;
    // The judge chosen when the user has chosen none, among the configurations that can run and are not
    // reasoning models: the first of an "opus" model id, else the first Anthropic one, else the first.
    // Nothing when none can judge.
    std::optional<LLMConfig> defaultJudge() const;
    // The configuration of this id, or nothing.
    std::optional<LLMConfig> find(const QString& id) const;
};

// Reads the catalogue in one read; a configuration's own key wins over the provider's key in the settings.
// Throws DatabaseError.
Catalogue loadCatalogue(DatabaseTransaction& db);

// A prompt of nothing but white space (spaces, tabs, line breaks) asks nothing; it is never sent or stored.
bool promptHasContent(const QString& text);

// A file read as a prompt or a context: at most maxFileBytes, UTF-8 throughout.
inline constexpr qint64 maxFileBytes = 10 * 1024 * 1024;
struct FileText {
    std::optional<QString> text;
    // Why there is no text: "cannot be read: ...", "is larger than 10 MB", "is not UTF-8 text" (a NUL
    // byte included).
    QString error;
};
FileText readTextFile(const QString& path);
// The same rules for bytes already read (standard input); `bytes` may hold one byte past the limit.
FileText decodeText(const QByteArray& bytes);

} // namespace RunSetup
