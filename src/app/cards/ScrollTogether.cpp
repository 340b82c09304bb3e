#include "app/cards/ScrollTogether.h"

#include "app/shell/StoredChoice.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcScroll, "vorel.app")
}

const QString ScrollTogether::settingKey = QStringLiteral("strip-scroll-together");

ScrollTogether::ScrollTogether(QObject* parent) : QObject(parent) {}

void ScrollTogether::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    StoredChoice::write(m_database, settingKey, enabled ? QStringLiteral("on") : QStringLiteral("off"),
                        lcScroll());
}

void ScrollTogether::setDatabase(DatabaseHandle* database) {
    if (database == m_database)
        return;
    m_database = database;
    emit databaseChanged();
    const std::optional<QString> stored = StoredChoice::read(database, settingKey, lcScroll());
    if (!stored)
        return;
    // Already remembered: nothing is written back.
    const QPointer<DatabaseHandle> keep = m_database;
    m_database = nullptr;
    setEnabled(*stored == QStringLiteral("on"));
    m_database = keep;
}

void ScrollTogether::scrolled(const QString& key, double proportion) {
    if (!m_enabled)
        return;
    m_proportion = std::clamp(proportion, 0.0, 1.0);
    emit moved(key, m_proportion);
}
