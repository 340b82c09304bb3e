// Values read back from the database file, which another program may have written: colours and dates.
#include "FuzzInput.h"
#include "store/DateCoding.h"
#include "store/LLMProvider.h"

#include <QColor>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    FUZZ_CHECK(colorFromHex(text).isValid());
    if (const std::optional<QDateTime> date = decodeDatabaseDate(text)) {
        FUZZ_CHECK(date->isValid());
        // What was read is written in the stored form, which reads back as the same moment.
        const std::optional<QDateTime> again = decodeDatabaseDate(encodeDatabaseDate(*date));
        FUZZ_CHECK(again && *again == *date);
    }
    return 0;
}
