// Where a reply ends: the byte-level framing of HTTP/1.1 replies, fed at once and byte by byte.
#include "invoke/HttpReplyParser.h"

#include <QTest>

using State = HttpReplyParser::State;
Q_DECLARE_METATYPE(HttpReplyParser::State)

class ReplyFramingTest : public QObject {
    Q_OBJECT

private slots:
    void framing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed"); // the connection closes after the bytes
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("length, whole") << ok + "Content-Length: 5\r\n\r\nhello" << false << State::complete
                                       << 200 << QByteArray("hello");
        QTest::newRow("length, bytes after the body are not part of it")
            << ok + "Content-Length: 2\r\n\r\nhello" << false << State::complete << 200 << QByteArray("he");
        QTest::newRow("length, cut by the close") << ok + "Content-Length: 10\r\n\r\nhello" << true
                                                  << State::incomplete << 200 << QByteArray("hello");
        QTest::newRow("length zero") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                     << false << State::complete << 404 << QByteArray();
        QTest::newRow("repeated equal lengths") << ok + "Content-Length: 2, 2\r\ncontent-length: 2\r\n\r\nhi"
                                                << false << State::complete << 200 << QByteArray("hi");
        QTest::newRow("conflicting lengths") << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nhi"
                                             << false << State::malformed << 200 << QByteArray();
        QTest::newRow("negative length")
            << ok + "Content-Length: -1\r\n\r\nhi" << false << State::malformed << 200 << QByteArray();
        QTest::newRow("length beyond the limit") << ok + "Content-Length: 1000000\r\n\r\n"
                                                 << false << State::tooLarge << 200 << QByteArray();
        QTest::newRow("chunked with extension and trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-T: "
                    "1\r\n\r\n"
            << false << State::complete << 200 << QByteArray("hello, world!!!");
        QTest::newRow("chunked overrides a length")
            << ok + "Content-Length: 99\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"
            << false << State::complete << 200 << QByteArray("hi");
        QTest::newRow("chunked without the last chunk")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
            << true << State::incomplete << 200 << QByteArray("hello");
        QTest::newRow("chunked cut inside a chunk")
            << ok + "Transfer-Encoding: chunked\r\n\r\n9\r\nhello" << true << State::incomplete << 200
            << QByteArray("hello");
        QTest::newRow("chunk size not hex")
            << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"
            << false << State::malformed << 200 << QByteArray();
        QTest::newRow("chunk longer than announced")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n"
            << false << State::malformed << 200 << QByteArray("he");
        QTest::newRow("no framing: the body runs to the close")
            << ok + "Content-Type: text/plain\r\n\r\nuntil the end" << true << State::complete << 200
            << QByteArray("until the end");
        QTest::newRow("no framing, still open")
            << ok + "\r\nso far" << false << State::incomplete << 200 << QByteArray("so far");
        QTest::newRow("interim reply first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok" << false
            << State::complete << 200 << QByteArray("ok");
        QTest::newRow("no content status") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false
                                           << State::complete << 204 << QByteArray();
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.0 302 Found\nContent-Length: 5\n\nmoved")
                                         << false << State::complete << 302 << QByteArray("moved");
        QTest::newRow("closed before any byte")
            << QByteArray() << true << State::incomplete << 0 << QByteArray();
        QTest::newRow("head cut by the close")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true << State::incomplete << 0 << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << false << State::notHttp << 0
                                  << QByteArray();
        QTest::newRow("status without three digits")
            << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << false << State::notHttp << 0 << QByteArray();
        QTest::newRow("header line without a name") << ok + ": nothing\r\n\r\n"
                                                    << false << State::malformed << 200 << QByteArray();
        QTest::newRow("head beyond its limit")
            << ok + "X: " + QByteArray(70 * 1024, 'a') << false << State::malformed << 0 << QByteArray();
    }

    void framing() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(State, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The same bytes in one piece and as they may trickle in, one at a time.
        for (const bool trickle : {false, true}) {
            HttpReplyParser parser(1000);
            if (trickle) {
                for (char byte : std::as_const(bytes))
                    parser.feed(QByteArray(1, byte));
            } else {
                parser.feed(bytes);
            }
            const State result = closed ? parser.close() : parser.state();
            QCOMPARE(result, state);
            if (state == State::notHttp)
                continue;
            QCOMPARE(parser.statusCode(), status);
            if (state != State::malformed || !body.isEmpty())
                QCOMPARE(parser.body(), body);
            if (state == State::malformed)
                QVERIFY(!parser.problem().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(ReplyFramingTest)

#include "ReplyFramingTest.moc"
