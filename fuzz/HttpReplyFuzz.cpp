// The bytes of a connection as the HTTP/1.1 reply reader frames them. The first byte sets the size of the
// pieces the rest arrives in, so that the same reply is also read as it trickles in.
#include "FuzzInput.h"
#include "invoke/HttpReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0] % 16) + 1;
    const QByteArray bytes = fuzzBytes(data + 1, size - 1);
    constexpr qint64 limit = 4096;
    HttpReplyParser parser(limit);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        parser.feed(bytes.mid(at, piece));
    const HttpReplyParser::State state = parser.close();
    FUZZ_CHECK(parser.body().size() <= limit);
    if (state == HttpReplyParser::State::complete)
        FUZZ_CHECK(parser.statusCode() >= 100 && parser.statusCode() <= 999);
    // Read in one piece, the same bytes end the same way.
    HttpReplyParser whole(limit);
    whole.feed(bytes);
    FUZZ_CHECK(whole.close() == state);
    if (state == HttpReplyParser::State::complete)
        FUZZ_CHECK(whole.body() == parser.body());
    return 0;
}
