#pragma once

#include "app/shell/DatabaseHandle.h"

#include <exception>
#include <memory>

namespace settingsstore {

// The open store behind a handle. A store released by a restore or reset (or never handed over) is a
// failure like any other, so the caller's one report covers it.
inline std::shared_ptr<AppDatabase> require(const DatabaseHandle* handle) {
    std::shared_ptr<AppDatabase> store = handle ? handle->lock() : nullptr;
    if (!store)
        throw DatabaseError("the database is closed");
    return store;
}

} // namespace settingsstore
