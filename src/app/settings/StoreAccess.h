#pragma once

#include "app/DatabaseHandle.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace settingsstore {

// The open store behind a handle. A store released by a restore or reset (or never handed over) is a
// failure like any other, so the caller's one "Failed to ..." line covers it.
inline std::shared_ptr<AppDatabase> require(const DatabaseHandle* handle) {
    std::shared_ptr<AppDatabase> store = handle ? handle->lock() : nullptr;
    if (!store)
        throw DatabaseError("the database is closed");
    return store;
}

// One line on standard output: the fixed text (ending in ": ") followed by the error's description.
// Store errors never carry bound values, so a key cannot end up in this line.
inline void printFailure(const char* prefix, const std::exception& error) {
    std::printf("%s%s\n", prefix, error.what());
    std::fflush(stdout);
}

} // namespace settingsstore
