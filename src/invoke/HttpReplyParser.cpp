#include "invoke/HttpReplyParser.h"

#include <utility>

namespace {

// Larger heads are not what a model provider sends; the limit keeps a hostile server from filling memory.
constexpr qsizetype maxHeadBytes = 64 * 1024;
constexpr qsizetype maxChunkLineBytes = 4096;

bool isDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isHexDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Takes one line (without its CR LF or bare LF) off the front of `buffer`; false when no full line is there.
bool takeLine(QByteArray& buffer, QByteArray& line) {
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return false;
    line = buffer.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    buffer.remove(0, end + 1);
    return true;
}

// Where the head ends (just past its empty line), or -1 while it is incomplete. `from` is where the
// scan starts, and is left at the start of the last incomplete line, so bytes that trickle in are not
// scanned again and again.
qsizetype headEnd(const QByteArray& buffer, qsizetype& from) {
    for (;;) {
        const qsizetype end = buffer.indexOf('\n', from);
        if (end < 0)
            return -1;
        const qsizetype length = end - from;
        if (length == 0 || (length == 1 && buffer.at(from) == '\r'))
            return end + 1;
        from = end + 1;
    }
}

bool sameName(const QByteArray& a, const char* b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray HttpReplyParser::header(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpReplyParser::State HttpReplyParser::feed(const QByteArray& bytes) {
    if (m_state != State::incomplete || bytes.isEmpty())
        return m_state;
    m_anyByte = true;
    m_buffer += bytes;
    parse();
    return m_state;
}

HttpReplyParser::State HttpReplyParser::close() {
    if (m_state == State::incomplete && m_stage == Stage::bodyUntilClose)
        m_state = State::complete;
    return m_state;
}

void HttpReplyParser::fail(State state, const QString& problem) {
    m_state = state;
    m_problem = problem;
    m_buffer.clear();
}

void HttpReplyParser::parse() {
    while (m_state == State::incomplete) {
        switch (m_stage) {
        case Stage::head:
            if (!parseHead())
                return;
            break;
        case Stage::fixedBody: {
            const QByteArray piece = m_buffer.left(m_remaining);
            m_buffer.remove(0, piece.size());
            m_remaining -= piece.size();
            if (!appendBody(piece) || m_remaining > 0)
                return;
            m_stage = Stage::done;
            break;
        }
        case Stage::bodyUntilClose:
            appendBody(std::exchange(m_buffer, {}));
            return;
        case Stage::chunkSize:
        case Stage::chunkData:
        case Stage::chunkEnd:
        case Stage::trailers:
            if (!parseChunked())
                return;
            break;
        case Stage::done:
            m_state = State::complete;
            m_buffer.clear();
            return;
        }
    }
}

bool HttpReplyParser::parseHead() {
    static const QByteArray prefix = "HTTP/";
    if (!m_buffer.startsWith(prefix.left(qMin(m_buffer.size(), prefix.size())))) {
        fail(State::notHttp);
        return false;
    }
    const qsizetype end = headEnd(m_buffer, m_headScanned);
    if (end < 0) {
        if (m_buffer.size() > maxHeadBytes)
            fail(State::malformed, QStringLiteral("The reply's header is too large."));
        return false;
    }
    if (end > maxHeadBytes) {
        fail(State::malformed, QStringLiteral("The reply's header is too large."));
        return false;
    }
    QByteArray head = m_buffer.left(end);
    m_buffer.remove(0, end);
    m_headScanned = 0;
    QByteArray line;
    takeLine(head, line);
    const QList<QByteArray> status = line.split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1].size() != 3 ||
        !isDigits(status[1]) || status[1].at(0) == '0') {
        fail(State::notHttp);
        return false;
    }
    m_status = status[1].toInt();
    m_headers.clear();
    while (takeLine(head, line) && !line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
        if (name.isEmpty() || name.contains(' ') || name.contains('\t')) {
            fail(State::malformed, QStringLiteral("The reply's header is malformed."));
            return false;
        }
        m_headers.append({name, line.mid(colon + 1).trimmed()});
    }
    // An interim reply (100 Continue, 103 Early Hints) is followed by the real one.
    if (m_status >= 100 && m_status <= 199 && m_status != 101)
        return true;
    return startBody();
}

bool HttpReplyParser::startBody() {
    if (m_status == 101 || m_status == 204 || m_status == 304) {
        m_stage = Stage::done;
        return true;
    }
    QByteArray codings;
    QList<QByteArray> lengths;
    for (const auto& [name, value] : std::as_const(m_headers)) {
        if (sameName(name, "Transfer-Encoding"))
            codings += (codings.isEmpty() ? "" : ",") + value;
        else if (sameName(name, "Content-Length"))
            lengths += value.split(',');
    }
    if (!codings.isEmpty()) {
        const QByteArray last = codings.split(',').last().trimmed().toLower();
        m_stage = last == "chunked" ? Stage::chunkSize : Stage::bodyUntilClose;
        return true;
    }
    if (lengths.isEmpty()) {
        m_stage = Stage::bodyUntilClose;
        return true;
    }
    // Repeated values must agree; anything else leaves the end of the body unknown.
    const QByteArray first = lengths.first().trimmed();
    bool valid = isDigits(first) && first.size() <= 18;
    for (const QByteArray& length : std::as_const(lengths))
        valid = valid && length.trimmed() == first;
    if (!valid) {
        fail(State::malformed, QStringLiteral("The reply's Content-Length is invalid."));
        return false;
    }
    m_remaining = first.toLongLong();
    if (m_remaining > m_maxBodyBytes) {
        fail(State::tooLarge);
        return false;
    }
    m_stage = m_remaining > 0 ? Stage::fixedBody : Stage::done;
    return true;
}

bool HttpReplyParser::parseChunked() {
    const QString malformed = QStringLiteral("The reply's chunked body is malformed.");
    QByteArray line;
    switch (m_stage) {
    case Stage::chunkSize: {
        if (!takeLine(m_buffer, line)) {
            if (m_buffer.size() > maxChunkLineBytes)
                fail(State::malformed, malformed);
            return false;
        }
        const qsizetype extension = line.indexOf(';');
        const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
        if (!isHexDigits(digits) || digits.size() > 15) {
            fail(State::malformed, malformed);
            return false;
        }
        m_remaining = digits.toLongLong(nullptr, 16);
        m_stage = m_remaining == 0 ? Stage::trailers : Stage::chunkData;
        return true;
    }
    case Stage::chunkData: {
        const QByteArray piece = m_buffer.left(m_remaining);
        m_buffer.remove(0, piece.size());
        m_remaining -= piece.size();
        if (!appendBody(piece) || m_remaining > 0)
            return false;
        m_stage = Stage::chunkEnd;
        return true;
    }
    case Stage::chunkEnd:
        if (!takeLine(m_buffer, line)) {
            if (m_buffer.size() >= 2)
                fail(State::malformed, malformed);
            return false;
        }
        if (!line.isEmpty()) {
            fail(State::malformed, malformed);
            return false;
        }
        m_stage = Stage::chunkSize;
        return true;
    case Stage::trailers:
        for (;;) {
            if (!takeLine(m_buffer, line)) {
                if (m_buffer.size() > maxHeadBytes)
                    fail(State::malformed, malformed);
                return false;
            }
            if (line.isEmpty()) {
                m_stage = Stage::done;
                return true;
            }
        }
    default:
        return false;
    }
}

bool HttpReplyParser::appendBody(const QByteArray& piece) {
    if (m_body.size() + piece.size() > m_maxBodyBytes) {
        fail(State::tooLarge);
        return false;
    }
    m_body += piece;
    return true;
}
