// The send request: the bytes that reach the server, the reply's decoding, and every way
// a send fails against the tests' own collection server.
#include "sendcore_fixture.h"

#include "collectserver.h"
#include "common/settings.h"
#include "send/sendRequest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

using namespace sendtest;
using zvtest::CollectServer;
using zvtest::TReplyCase;

namespace {

const QByteArray B = "-----------------------------7cf87224d2020a";

QByteArray U(const char* s)
{
    return QByteArray(s);
}

// A work folder with a file to post and a settings file naming the addresses.
struct Workplace {
    QTemporaryDir dir;
    QString file;
    QString settings;
    Workplace(const QString& battle, const QString& test = QString(),
              const QByteArray& bytes = "<seans/>")
    {
        file = dir.filePath(QStringLiteral("zvn_7_20100306_100000000.xml"));
        zvtest::writeAll(file, bytes);
        settings = dir.filePath(QStringLiteral("DocForge.ini"));
        zv::TIniFile ini(settings);
        ini.WriteString(QStringLiteral("Addr"), QStringLiteral("Battle"), battle);
        ini.WriteString(QStringLiteral("Addr"), QStringLiteral("Test"), test);
    }
    QString reply() const { return dir.filePath(QStringLiteral("ResXML.xml")); }
};

} // namespace

TEST(SendCoreRequest, MultipartBodyByteForByte)
{
    const QByteArray file("line1\r\nline2\r\n\x00\xff--", 19);
    const QByteArray body = postpad::BuildMultipartBody(
        u("кинотеатр@почта.рф"), u("пароль1"), QStringLiteral("zvn_7_20100306.zip"), file,
        {QStringLiteral("a=1"), QStringLiteral("kind=%D0%B3"), QStringLiteral("empty=")});
    const QByteArray expected =
        "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"login\"\r\n\r\n" +
        U("кинотеатр@почта.рф") + "\r\n" +
        "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"passwd\"\r\n\r\n" +
        U("пароль1") + "\r\n" +
        "--" + B + "\r\n" +
        "Content-Disposition: form-data; name=\"XMLfile\"; filename=\"zvn_7_20100306.zip\"\r\n" +
        "Content-Transfer-Encoding: binary\r\n\r\n" + file + "\r\n" +
        "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"a\"; filename=\"\"\r\n" +
        "Content-Transfer-Encoding: binary\r\n\r\n1\r\n" +
        "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"kind\"; filename=\"\"\r\n" +
        "Content-Transfer-Encoding: binary\r\n\r\n%D0%B3\r\n" +
        "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"empty\"; filename=\"\"\r\n" +
        "Content-Transfer-Encoding: binary\r\n\r\n\r\n" +
        "--" + B + "--\r\n";
    EXPECT_EQ(body, expected);
    EXPECT_EQ(B.count('-'), 29);
}

TEST(SendCoreRequest, PairWithoutEqualsStopsTheSend)
{
    try {
        postpad::BuildMultipartBody(u("l"), u("p"), u("f.xml"), "x", {QStringLiteral("a=1"), QStringLiteral("flag")});
        FAIL();
    } catch (const postpad::ESendError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("tiehttp error: could not convert flag to multipart"));
    }
}

TEST(SendCoreRequest, AddressSplitIntoTargetAndPairs)
{
    struct Case {
        const char* address;
        const char* target;
        QStringList pairs;
    } cases[] = {
        {"collect.example/in/post.php", "http://collect.example/in/post.php", {}},
        {"  HTTPS://collect.example/in  ", "HTTPS://collect.example/in", {}},
        {"http://h:8080/p?a=1&&город=Москва#frag", "http://h:8080/p",
         {QStringLiteral("a=1"), QStringLiteral("%D0%B3%D0%BE%D1%80%D0%BE%D0%B4=%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0")}},
    };
    for (const Case& c : cases) {
        const postpad::TSendAddress a = postpad::ParseSendAddress(u(c.address));
        EXPECT_EQ(a.target, u(c.target)) << c.address;
        EXPECT_EQ(a.pairs, c.pairs) << c.address;
    }
    for (const char* bad : {"ftp://h/p", "file:///etc/passwd", "gopher://h"})
        EXPECT_THROW(postpad::ParseSendAddress(u(bad)), postpad::ESendError) << bad;
}

TEST(SendCoreRequest, ReplyDecoding)
{
    const QString text = u("<?xml version=\"1.0\"?>\r\n<files>Ошибка</files>");
    QByteArray utf16;
    for (const QChar c : u("\uFEFF") + text) {
        utf16 += static_cast<char>(c.unicode() & 0xFF);
        utf16 += static_cast<char>(c.unicode() >> 8);
    }
    const QByteArray cp1251 = "<files>\xCE\xF8\xE8\xE1\xEA\xE0</files>";
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray headers;
        QString expected;
    } cases[] = {
        {"utf-8", text.toUtf8(), "Content-Type: text/xml; charset=utf-8\r\n", text},
        {"gzip utf-8", zvtest::Gzip(text.toUtf8()), "Content-Type: text/xml; charset=utf-8\r\n", text},
        {"utf-16", utf16, "Content-Type: text/xml; charset=utf-16\r\n", text},
        {"no charset", cp1251, "Content-Type: text/xml\r\n", u("<files>Ошибка</files>")},
        {"upper-case charset is not utf-8", cp1251, "Content-Type: text/xml; charset=UTF-8\r\n",
         u("<files>Ошибка</files>")},
        {"empty", QByteArray(), "Content-Type: text/xml; charset=utf-8\r\n", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postpad::DecodeReplyBody(c.body, c.headers), c.expected) << c.name;

    // A bomb: far more when inflated than any reply may be.
    const QByteArray bomb = zvtest::Gzip(QByteArray(postpad::kMaxReplyBytes + 1, 'a'));
    EXPECT_THROW(postpad::DecodeReplyBody(bomb, ""), postpad::ESendError);
    EXPECT_THROW(postpad::DecodeReplyBody(zvtest::Gzip("abc").left(12), ""), postpad::ESendError);
}

TEST(SendCoreRequest, ReplyLines)
{
    EXPECT_EQ(postpad::SplitReplyLines(u("a\r\nb")), (QStringList{u("a"), u("b")}));
    EXPECT_EQ(postpad::SplitReplyLines(u("a\rb\nc\r\n")), (QStringList{u("a"), u("b"), u("c")}));
    EXPECT_EQ(postpad::SplitReplyLines(u("one")), QStringList{u("one")});
    EXPECT_EQ(postpad::SplitReplyLines(u("\r\n")), QStringList{QString()});
    EXPECT_EQ(postpad::SplitReplyLines(QString()), QStringList());
}

TEST(SendCoreRequest, PostReachesTheServerAndTheReplyIsSaved)
{
    TReplyCase reply;
    reply.body = U("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<files><result filename=\"Файл\" errcount=\"0\"/></files>\n");
    CollectServer server(reply);
    const QByteArray bytes("<seans>\r\n</seans>");
    Workplace w(server.url(QStringLiteral("/in/post?kind=real&город=М")).mid(7), QString(), bytes);
    zvtest::writeAll(w.reply(), "stale");

    const postpad::TSendOutcome r = postpad::SendXmlFile(w.settings, u("Логин"), u("пароль"), w.file, 0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.httpStatus, 200);

    const QByteArray raw = server.lastRequest();
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n") + 2);
    EXPECT_TRUE(head.startsWith("POST /in/post HTTP/1.0\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nContent-Type: multipart/form-data; boundary=" + B + "\r\n"));
    EXPECT_TRUE(head.contains("\r\nUser-Agent: DocForge static\r\n"));
    EXPECT_EQ(server.lastBody(),
              postpad::BuildMultipartBody(u("Логин"), u("пароль"),
                                          QStringLiteral("zvn_7_20100306_100000000.xml"), bytes,
                                          {QStringLiteral("kind=real"), QStringLiteral("%D0%B3%D0%BE%D1%80%D0%BE%D0%B4=%D0%9C")}));

    EXPECT_EQ(r.replyText, u("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<files><result filename=\"Файл\" errcount=\"0\"/></files>"));
    EXPECT_EQ(r.replyFile, w.reply());
    EXPECT_EQ(zvtest::readAll(w.reply()),
              U("<files><result filename=\"Файл\" errcount=\"0\"/></files>\r\n"));
}

TEST(SendCoreRequest, TestSendGoesToTheTestAddress)
{
    TReplyCase reply;
    reply.body = "only line";
    reply.contentType = "text/plain";
    CollectServer server(reply);
    Workplace w(QStringLiteral("http://127.0.0.1:1/never"), server.url(QStringLiteral("/test")));
    const postpad::TSendOutcome r = postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(server.lastRequest().startsWith("POST /test HTTP/1.0\r\n"));
    EXPECT_EQ(r.replyText, u("only line"));
    // One line: the reply file is empty.
    EXPECT_TRUE(QFile::exists(w.reply()));
    EXPECT_EQ(zvtest::readAll(w.reply()), QByteArray());
}

TEST(SendCoreRequest, FailedSendsLeaveNoReplyFile)
{
    struct Case {
        const char* name;
        TReplyCase reply;
        bool noAddress = false;
        bool serverDown = false;
        qsizetype maxReply = postpad::kMaxReplyBytes;
        int timeoutMs = 30000; // short only where the time-out is the failure
        const char* error;     // the whole message, or its start when `prefix`
        bool prefix = false;
    };
    TReplyCase timeout;
    timeout.delayMs = 3000;
    timeout.body = "<files/>";
    TReplyCase page500;
    page500.status = 500;
    page500.contentType = "text/html";
    page500.body = "<html>\r\n<body>Internal Server Error</body></html>";
    TReplyCase page404 = page500;
    page404.status = 404;
    TReplyCase empty500;
    empty500.status = 500;
    TReplyCase found302 = page500;
    found302.status = 302; // no Location: the final answer
    TReplyCase notModified;
    notModified.status = 304;
    TReplyCase empty;
    TReplyCase garbage;
    garbage.garbage = true;
    TReplyCase big;
    big.body = QByteArray(5000, 'a');
    const Case cases[] = {
        {"missing address", {}, true, false, postpad::kMaxReplyBytes, 30000,
         "Не задан адрес для отправки XML-файлов"},
        {"connection refused", {}, false, true, postpad::kMaxReplyBytes, 30000, "Ошибка отправки: ", true},
        {"timeout", timeout, false, false, postpad::kMaxReplyBytes, 700, "Сервер не ответил за 0.7 с"},
        {"500 page", page500, false, false, postpad::kMaxReplyBytes, 30000, "Сервер вернул ошибку HTTP 500"},
        {"404 page", page404, false, false, postpad::kMaxReplyBytes, 30000, "Сервер вернул ошибку HTTP 404"},
        {"500 empty", empty500, false, false, postpad::kMaxReplyBytes, 30000, "Сервер вернул ошибку HTTP 500"},
        {"302 without Location", found302, false, false, postpad::kMaxReplyBytes, 30000,
         "Сервер вернул ошибку HTTP 302"},
        {"304", notModified, false, false, postpad::kMaxReplyBytes, 30000, "Сервер вернул ошибку HTTP 304"},
        {"empty reply", empty, false, false, postpad::kMaxReplyBytes, 30000, "Сервер прислал пустой ответ"},
        {"garbage", garbage, false, false, postpad::kMaxReplyBytes, 30000, "Ошибка отправки: ", true},
        {"oversized", big, false, false, 1000, 30000, "Ответ сервера больше 0 МиБ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectServer server(c.reply);
        const QString address = c.noAddress ? QString() : server.url();
        if (c.serverDown)
            server.stop();
        Workplace w(address);
        zvtest::writeAll(w.reply(), "<files><result filename=\"stale\" errcount=\"0\"/></files>");
        postpad::TSendOptions options;
        options.timeoutMs = c.timeoutMs;
        options.maxReply = c.maxReply;
        const postpad::TSendOutcome r =
            postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 0, options);
        EXPECT_FALSE(r.ok);
        if (c.prefix)
            EXPECT_TRUE(r.error.startsWith(u(c.error))) << r.error.toStdString();
        else
            EXPECT_EQ(r.error, u(c.error));
        EXPECT_TRUE(r.replyText.isEmpty());
        EXPECT_FALSE(QFile::exists(w.reply()));
        EXPECT_TRUE(QFile::exists(w.file));
    }
}

// The status alone decides nothing: a body that is a reply is the reply.
TEST(SendCoreRequest, AnErrorStatusWithAReplyIsTheReply)
{
    for (const int status : {500, 302}) {
        SCOPED_TRACE(status);
        TReplyCase reply;
        reply.status = status;
        reply.body = U("<?xml version=\"1.0\"?>\r\n<files><result filename=\"a.xml\" errcount=\"0\"/></files>");
        CollectServer server(reply);
        Workplace w(server.url());
        postpad::TSendOptions options;
        options.timeoutMs = 30000;
        const postpad::TSendOutcome r = postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 0, options);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.httpStatus, status);
        EXPECT_EQ(zvtest::readAll(w.reply()), U("<files><result filename=\"a.xml\" errcount=\"0\"/></files>\r\n"));
    }
}

// A post that cannot leave the machine says there is no connection; a refusal or a time-out
// of a reachable server does not.
TEST(SendCoreRequest, NoNetworkIsToldApart)
{
    struct Case {
        const char* name;
        postpad::TNetFault fault;
        bool noNetwork;
    } cases[] = {
        {"name does not resolve", {6, 0}, true},
        {"network unreachable", {7, ENETUNREACH}, true},
        {"host unreachable", {7, EHOSTUNREACH}, true},
        {"network down", {7, ENETDOWN}, true},
        {"connection refused", {7, ECONNREFUSED}, false},
        {"connect time-out", {28, ETIMEDOUT}, false},
        {"proxy name does not resolve", {5, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(postpad::IsNoNetwork(c.fault), c.noNetwork);
        CollectServer server;
        Workplace w(server.url());
        zvtest::writeAll(w.reply(), "<files/>");
        postpad::TSendOptions options;
        options.timeoutMs = 30000;
        options.fault = c.fault;
        const postpad::TSendOutcome r = postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 0, options);
        EXPECT_FALSE(r.ok);
        if (c.noNetwork)
            EXPECT_EQ(r.error.section(QLatin1Char('\n'), 0, 0), u("Нет интернет соединения!"))
                << r.error.toStdString();
        else
            EXPECT_TRUE(r.error.startsWith(u("Ошибка отправки: "))) << r.error.toStdString();
        EXPECT_TRUE(server.requests().empty());
        EXPECT_FALSE(QFile::exists(w.reply()));
    }
}

// The product keeps the system's proxy settings: the post goes through the proxy the
// environment names (here a server of the test's own, as the proxy).
TEST(SendCoreRequest, TheSystemsProxyIsUsed)
{
    struct TEnv {
        const char* name;
        QByteArray value;
        bool set;
    } saved[] = {{"no_proxy", {}, false}, {"NO_PROXY", {}, false}, {"http_proxy", {}, false}};
    for (TEnv& e : saved) {
        e.set = qEnvironmentVariableIsSet(e.name);
        e.value = qgetenv(e.name);
    }
    TReplyCase reply;
    reply.body = U("first\r\n<files/>");
    CollectServer proxy(reply);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toLatin1());
    // Port 1 is never reached: the proxy takes the request.
    Workplace w(QStringLiteral("http://127.0.0.1:1/report"));
    postpad::TSendOptions options;
    options.timeoutMs = 30000;
    const postpad::TSendOutcome r = postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 0, options);
    for (const TEnv& e : saved) {
        if (e.set)
            qputenv(e.name, e.value);
        else
            qunsetenv(e.name);
    }
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(proxy.lastRequest().startsWith("POST http://127.0.0.1:1/report HTTP/1.0\r\n"))
        << proxy.lastRequest().left(80).toStdString();
}

TEST(SendCoreRequest, RedirectsKeepThePostAndStayOnHttp)
{
    TReplyCase answer;
    answer.body = "first\r\n<files/>";
    CollectServer target(answer);
    TReplyCase moved;
    moved.status = 302;
    moved.extraHeaders = {"Location: " + target.url(QStringLiteral("/moved")).toUtf8()};
    CollectServer first(moved);
    Workplace w(first.url());
    const postpad::TSendOutcome r = postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(target.lastRequest().startsWith("POST /moved HTTP/1.0\r\n"));
    EXPECT_EQ(target.lastBody(), first.lastBody());

    moved.extraHeaders = {"Location: file:///etc/passwd"};
    first.setReply(moved);
    const postpad::TSendOutcome refused = postpad::SendXmlFile(w.settings, u("l"), u("p"), w.file, 0);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(QFile::exists(w.reply()));
}
