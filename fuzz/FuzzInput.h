#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Helpers shared by the fuzz targets. Every target defines LLVMFuzzerTestOneInput; libFuzzer drives it when
// built with clang, and ReplayMain.cpp feeds it the saved inputs under any compiler.

inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Untrusted text arrives as UTF-8 that may be invalid; Qt replaces what does not decode.
inline QString fuzzText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Several texts in one input, separated by the record separator byte.
inline QStringList fuzzTexts(const uint8_t* data, size_t size, int most) {
    QStringList texts;
    for (const QByteArray& piece : fuzzBytes(data, size).split('\x1e')) {
        if (texts.size() == most)
            break;
        texts.append(QString::fromUtf8(piece));
    }
    return texts;
}

// A broken property is a finding like a crash: stop here so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            std::abort();                                                                                    \
    } while (false)
