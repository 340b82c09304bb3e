#pragma once

#include "app/shell/DatabaseHandle.h"
#include "store/AppSetting.h"
#include "store/DatabaseQueue.h"

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <optional>

// A view's remembered choice (a setting): read and written at best. The view already follows the choice, so
// a store that is gone or fails only costs remembering it, and the failure is logged under `category`.
namespace StoredChoice {

inline std::optional<QString> read(DatabaseHandle* database, const QString& key,
                                   const QLoggingCategory& category) {
    const auto store = database ? database->lock() : nullptr;
    if (!store)
        return std::nullopt;
    try {
        return store->dbQueue().read(
            [&key](DatabaseTransaction& db) { return AppSetting::getValue(key, db); });
    } catch (const std::exception& e) {
        qCWarning(category, "Could not read the setting \"%s\": %s", qPrintable(key), e.what());
        return std::nullopt;
    }
}

inline void write(DatabaseHandle* database, const QString& key, const QString& value,
                  const QLoggingCategory& category) {
    const auto store = database ? database->lock() : nullptr;
    if (!store)
        return;
    try {
        store->dbQueue().write([&](DatabaseTransaction& db) { AppSetting::setValue(value, key, db); });
    } catch (const std::exception& e) {
        qCWarning(category, "Could not remember the setting \"%s\": %s", qPrintable(key), e.what());
    }
}

} // namespace StoredChoice
