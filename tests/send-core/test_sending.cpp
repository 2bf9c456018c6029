// Sending end to end: a real database, the work folder, the tests' collection server.
#include "sendcore_fixture.h"

#include "collectserver.h"
#include "common/settings.h"
#include "send/sendZip.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <map>
#include <optional>
#include <zip.h>

using namespace sendtest;
using zvtest::CollectServer;
using zvtest::TReplyCase;

namespace {

// The file part of a recorded multipart body: its file name and bytes.
std::pair<QString, QByteArray> PostedFile(const QByteArray& body)
{
    const QByteArray marker = "name=\"XMLfile\"; filename=\"";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype nameEnd = body.indexOf('"', at + marker.size());
    const QString name = QString::fromUtf8(body.mid(at + marker.size(), nameEnd - at - marker.size()));
    const qsizetype start = body.indexOf("\r\n\r\n", nameEnd) + 4;
    const qsizetype end = body.indexOf("\r\n-------------------------------7cf87224d2020a", start);
    return {name, body.mid(start, end - start)};
}

std::map<QString, QByteArray> ZipEntries(const QByteArray& archive)
{
    std::map<QString, QByteArray> out;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(archive.constData(), archive.size(), 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (!za) {
        ADD_FAILURE() << "not a zip archive";
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, i, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out[QString::fromUtf8(st.name)] = data;
    }
    zip_close(za);
    return out;
}

QByteArray Results(const std::vector<postpad::TSendRec>& rows)
{
    QByteArray r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<files>";
    for (size_t i = 0; i < rows.size(); ++i) {
        r += "<result filename=\"" + rows[i].XmlName.toUtf8() + "\" errcount=\"" +
             QByteArray::number(static_cast<int>(i)) + "\">";
        for (size_t e = 0; e < i; ++e)
            r += "<error code=\"" + QByteArray::number(static_cast<int>(100 + e)) + "\">Ошибка</error>";
        r += "</result>";
    }
    return r + "</files>";
}

class Sending : public SendCore {
protected:
    void SetUp() override
    {
        SendCore::SetUp();
        work = root.filePath(QStringLiteral("WorkDir"));
        QDir().mkpath(work);
        ctx.db = &d.t.db;
        ctx.trRead = &d.t.trRead;
        ctx.trWrite = &d.t.trWrite;
        ctx.workDir = work;
        ctx.settingsFile = root.filePath(QStringLiteral("DocForge.ini"));
        ctx.clock = SteppingClock(At(2010, 3, 7, 9, 0));
        ctx.options.timeoutMs = 30000; // short only where the time-out is the failure
        ctx.progress = [this](double p) { progress.push_back(p); };
    }

    // A server answering with a result per row, at the real address.
    std::unique_ptr<CollectServer> Serve(const std::vector<postpad::TSendRec>& rows)
    {
        TReplyCase reply;
        reply.body = Results(rows);
        auto server = std::make_unique<CollectServer>(reply);
        Addresses(server->url(), QString());
        return server;
    }

    void Addresses(const QString& battle, const QString& test)
    {
        zv::TIniFile ini(ctx.settingsFile);
        ini.WriteString(QStringLiteral("Addr"), QStringLiteral("Battle"), battle);
        ini.WriteString(QStringLiteral("Addr"), QStringLiteral("Test"), test);
    }

    // n formed documents, each of its own seance.
    std::vector<postpad::TSendRec> Documents(int n)
    {
        std::vector<postpad::TSendRec> rows;
        for (int i = 0; i < n; ++i) {
            const postpad::TFormResult r = Form(Seance(PlainSeance(), "Фильм"),
                                                SteppingClock(At(2010, 3, 6, 10, 0, i)));
            EXPECT_EQ(r.kind, postpad::TFormResult::Stored);
            rows.push_back(r.row);
        }
        return rows;
    }

    QByteArray Stored(std::int32_t sendId)
    {
        return d.first(QStringLiteral("select XMLBLOB from GET_XML where SEND_ID = %1").arg(sendId))
            .at("XMLBLOB").asBlob();
    }

    dbtest::Row Db(std::int32_t sendId)
    {
        return d.first(QStringLiteral("select ZIPNAME, ZIP_DATE, SEND_DATE, ERR_COUNT from "
                                      "XML_FILES where SEND_ID = %1").arg(sendId));
    }

    void ExpectUnchanged(const std::vector<postpad::TSendRec>& rows)
    {
        for (const postpad::TSendRec& r : rows) {
            const dbtest::Row db = Db(r.SendID);
            EXPECT_EQ(db.at("ZIPNAME").asString(), QString());
            EXPECT_EQ(db.at("ZIP_DATE").asDateTime(), kEmptyDate);
            EXPECT_EQ(db.at("SEND_DATE").asDateTime(), kEmptyDate);
            EXPECT_EQ(r.SendDate, kEmptyDate);
            EXPECT_EQ(r.ZipName, QString());
        }
        EXPECT_EQ(d.count("select RESULT_ID from XML_RESULTS"), 0);
    }

    QStringList WorkFiles() const
    {
        return QDir(work).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir root;
    QString work;
    postpad::TSendContext ctx;
    std::vector<double> progress;
    const postpad::TSendAccount holdingAccount{u("сеть@почта.рф"), u("пароль"), 10};
};

} // namespace

TEST_F(Sending, ThreeDocumentsGoAsOneArchiveOfExactlyThem)
{
    std::vector<postpad::TSendRec> rows = Documents(3);
    zvtest::writeAll(QDir(work).filePath(QStringLiteral("zvn_99_left_over.xml")), "<seans/>");
    const auto server = Serve(rows);

    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.archive);
    EXPECT_EQ(r.matched, (std::vector<size_t>{0, 1, 2}));

    ASSERT_EQ(server->requests().size(), 1u);
    const auto [zipName, archive] = PostedFile(server->lastBody());
    EXPECT_TRUE(zipName.startsWith(QStringLiteral("zvn_10_20100307_0900"))) << zipName.toStdString();
    EXPECT_TRUE(zipName.endsWith(QStringLiteral(".zip")));
    const std::map<QString, QByteArray> entries = ZipEntries(archive);
    ASSERT_EQ(entries.size(), 3u);
    for (const postpad::TSendRec& row : rows) {
        ASSERT_TRUE(entries.count(row.XmlName)) << row.XmlName.toStdString();
        EXPECT_EQ(entries.at(row.XmlName), Stored(row.SendID));
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    for (size_t i = 0; i < rows.size(); ++i) {
        const dbtest::Row db = Db(rows[i].SendID);
        EXPECT_EQ(db.at("ZIPNAME").asString(), zipName);
        EXPECT_EQ(rows[i].ZipName, zipName);
        EXPECT_DOUBLE_EQ(db.at("ZIP_DATE").asDateTime(), rows[i].ZipDate);
        EXPECT_NE(db.at("SEND_DATE").asDateTime(), kEmptyDate);
        EXPECT_DOUBLE_EQ(db.at("SEND_DATE").asDateTime(), rows[i].SendDate);
        EXPECT_EQ(db.at("ERR_COUNT").asInteger(), static_cast<int>(i));
        EXPECT_EQ(rows[i].ErrCount, static_cast<int>(i));
    }
    EXPECT_EQ(d.count("select RESULT_ID from XML_RESULTS"), 3); // 0 + 1 + 2
    // Only what was there before stays in the work folder.
    EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("zvn_99_left_over.xml")});
}

// The archive is named after the account's code and the one reading of the clock that
// packed it; the rows and the database keep that name and moment.
TEST_F(Sending, TheArchiveNameWritesThePackingMomentFieldByField)
{
    std::vector<postpad::TSendRec> rows = Documents(2);
    const auto server = Serve(rows);
    ctx.clock = SteppingClock(At(2026, 3, 7, 9, 5, 4, 7));
    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    const QString name = QStringLiteral("zvn_10_20260307_090504007.zip");
    EXPECT_EQ(PostedFile(server->lastBody()).first, name);
    for (const postpad::TSendRec& row : rows) {
        EXPECT_EQ(row.ZipName, name);
        EXPECT_EQ(Db(row.SendID).at("ZIPNAME").asString(), name);
        EXPECT_NEAR(row.ZipDate, At(2026, 3, 7, 9, 5, 4, 7), 0.5 / 86400000.0);
        EXPECT_NEAR(Db(row.SendID).at("ZIP_DATE").asDateTime(), At(2026, 3, 7, 9, 5, 4, 7), 0.5 / 86400000.0);
    }
}

TEST_F(Sending, ArchiveNameFromTheCinemaWhenThereIsNoHolding)
{
    std::vector<postpad::TSendRec> rows = Documents(2);
    const auto server = Serve(rows);
    const postpad::TSendReport r = postpad::SendDocuments(ctx, {u("кино"), u("п"), 7}, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_TRUE(PostedFile(server->lastBody()).first.startsWith(QStringLiteral("zvn_7_")));
    EXPECT_TRUE(server->lastBody().contains(u("кино").toUtf8()));
}

TEST_F(Sending, SingleRealSendPostsTheDocumentAlone)
{
    std::vector<postpad::TSendRec> rows = Documents(1);
    const auto server = Serve(rows);

    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_FALSE(r.archive);
    const auto [name, bytes] = PostedFile(server->lastBody());
    EXPECT_EQ(name, rows[0].XmlName);
    EXPECT_EQ(bytes, Stored(rows[0].SendID));
    EXPECT_EQ(r.matched, std::vector<size_t>{0});
    EXPECT_EQ(Db(rows[0].SendID).at("ZIPNAME").asString(), QString());
    // It has left the not-sent list.
    EXPECT_EQ(d.count(QStringLiteral("select SEND_ID from GET_NOT_SEND_XML(%1)").arg(holding)), 0);
    EXPECT_EQ(d.count(QStringLiteral("select SEND_ID from GET_SEND_XML(%1)").arg(holding)), 1);
    EXPECT_TRUE(WorkFiles().isEmpty());
}

TEST_F(Sending, TestSendChangesNothingInTheDatabase)
{
    std::vector<postpad::TSendRec> rows = Documents(2);
    TReplyCase reply;
    reply.body = Results(rows);
    CollectServer server(reply);
    Addresses(QStringLiteral("http://127.0.0.1:1/never"), server.url(QStringLiteral("/test")));

    std::vector<postpad::TSendRec> sent = rows;
    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, sent, 1);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_EQ(r.matched, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(sent[1].ErrCount, 1);
    EXPECT_NE(sent[0].SendDate, kEmptyDate);
    EXPECT_FALSE(sent[0].ZipName.isEmpty());
    ExpectUnchanged(rows);
    EXPECT_TRUE(WorkFiles().isEmpty());
}

TEST_F(Sending, FailedSendsChangeNothing)
{
    const QByteArray page = "<html>\r\n<body>Internal Server Error</body></html>";
    struct Case {
        const char* name;
        int status;
        int delayMs;
        int documents;
        QByteArray body; // empty: a reply naming every document
        int timeoutMs;
        const char* error;
        std::optional<postpad::TNetFault> fault;
    } cases[] = {
        {"timeout, single", 200, 3000, 1, {}, 500, "Сервер не ответил за 0.5 с", {}},
        {"timeout, archive", 200, 3000, 3, {}, 500, "Сервер не ответил за 0.5 с", {}},
        {"500 page, single", 500, 0, 1, page, 30000, "Сервер вернул ошибку HTTP 500", {}},
        {"500 page, archive", 500, 0, 3, page, 30000, "Сервер вернул ошибку HTTP 500", {}},
        {"302 without Location", 302, 0, 3, page, 30000, "Сервер вернул ошибку HTTP 302", {}},
        {"304", 304, 0, 1, "", 30000, "Сервер вернул ошибку HTTP 304", {}},
        {"no network, single", 200, 0, 1, {}, 30000, "Нет интернет соединения!", postpad::TNetFault{6, 0}},
        {"no network, archive", 200, 0, 3, {}, 30000, "Нет интернет соединения!",
         postpad::TNetFault{7, ENETUNREACH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<postpad::TSendRec> rows = Documents(c.documents);
        TReplyCase reply;
        reply.status = c.status;
        reply.delayMs = c.delayMs;
        reply.body = c.body.isNull() ? Results(rows) : c.body;
        CollectServer server(reply);
        Addresses(server.url(), QString());
        ctx.options.timeoutMs = c.timeoutMs;
        ctx.options.fault = c.fault;
        std::vector<postpad::TSendRec> sent = rows;
        const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, sent, 0);
        EXPECT_FALSE(r.sent);
        // A missing network may add the system's detail on a line of its own.
        EXPECT_EQ(r.error.section(QLatin1Char('\n'), 0, 0), u(c.error));
        EXPECT_TRUE(r.matched.empty());
        EXPECT_EQ(server.requests().size(), c.fault ? 0u : 1u);
        ExpectUnchanged(sent);
        EXPECT_FALSE(d.t.trWrite.active());
        EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// An error status whose body is a reply is a reply: the server holds the reports.
TEST_F(Sending, AnErrorStatusWithAReplyIsRecorded)
{
    std::vector<postpad::TSendRec> rows = Documents(2);
    TReplyCase reply;
    reply.status = 500;
    reply.body = "<?xml version=\"1.0\"?>\r\n<files><result filename=\"" + rows[0].XmlName.toUtf8() +
                 "\" errcount=\"0\"/><result filename=\"" + rows[1].XmlName.toUtf8() +
                 "\" errcount=\"0\"/></files>";
    CollectServer server(reply);
    Addresses(server.url(), QString());
    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_EQ(r.matched, (std::vector<size_t>{0, 1}));
    for (const postpad::TSendRec& row : rows) {
        EXPECT_NE(Db(row.SendID).at("SEND_DATE").asDateTime(), kEmptyDate);
        EXPECT_EQ(Db(row.SendID).at("ERR_COUNT").asInteger(), 0);
    }
}

// More documents than one read of the stored documents takes: each is packed and recorded.
TEST_F(Sending, FourHundredAndOneDocumentsGoAsOneArchive)
{
    constexpr int kDocs = 401;
    const std::int64_t s = PlainSeance();
    d.t.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                            "insert into XML_FILES (SEANS_ID, XML_DATE, XMLNAME, XML) values (%2, "
                            "timestamp '2010-03-06 10:00', 'doc_' || lpad(:i, 3, '0') || '.xml', "
                            "'<seans n=\"' || :i || '\"/>'); i = i + 1; end end")
                 .arg(kDocs)
                 .arg(s));
    std::vector<postpad::TSendRec> rows;
    QByteArray reply = "<?xml version=\"1.0\"?>\r\n<files>";
    for (const dbtest::Row& row :
         d.select(QStringLiteral("select SEND_ID, XMLNAME from XML_FILES order by XMLNAME")).rows) {
        postpad::TSendRec r;
        r.SendID = row.at("SEND_ID").asInteger();
        r.XmlName = row.at("XMLNAME").asString();
        r.SeansID = s;
        rows.push_back(r);
        reply += "<result filename=\"" + r.XmlName.toUtf8() + "\" errcount=\"0\"/>";
    }
    ASSERT_EQ(rows.size(), static_cast<size_t>(kDocs));
    TReplyCase answer;
    answer.body = reply + "</files>";
    CollectServer server(answer);
    Addresses(server.url(), QString());

    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.matched.size(), static_cast<size_t>(kDocs));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto [zipName, archive] = PostedFile(server.lastBody());
    const std::map<QString, QByteArray> entries = ZipEntries(archive);
    EXPECT_EQ(entries.size(), static_cast<size_t>(kDocs));
    for (int i = 0; i < kDocs; ++i) {
        const QString name = QStringLiteral("doc_%1.xml").arg(i, 3, 10, QLatin1Char('0'));
        const auto it = entries.find(name);
        ASSERT_NE(it, entries.end()) << name.toStdString();
        EXPECT_EQ(it->second, "<seans n=\"" + QByteArray::number(i) + "\"/>");
    }
    EXPECT_EQ(d.count(QStringLiteral("select SEND_ID from XML_FILES where ZIPNAME = '%1' and "
                                     "SEND_DATE <> '1899-01-01 00:00:00'").arg(zipName)),
              kDocs);
    EXPECT_TRUE(WorkFiles().isEmpty());
}

TEST_F(Sending, RefusalsBeforeThePost)
{
    CollectServer server;
    Addresses(server.url(), QString());
    std::vector<postpad::TSendRec> none;
    EXPECT_EQ(postpad::SendDocuments(ctx, holdingAccount, none, 0).error,
              u("Нет отмеченныйх файлов для отправки"));

    std::vector<postpad::TSendRec> rows = Documents(1);
    const std::int64_t s = PlainSeance();
    postpad::TSendRec hostile;
    hostile.SendID = d.newXml(s, QStringLiteral("../../escape.xml"));
    hostile.XmlName = QStringLiteral("../../escape.xml");
    hostile.SeansID = s;
    rows.push_back(hostile);
    postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.error.contains(u("Недопустимое имя XML-файла"))) << r.error.toStdString();
    EXPECT_TRUE(WorkFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("../escape.xml"))));

    ctx.workDir = root.filePath(QStringLiteral("NoSuchDir"));
    rows.pop_back();
    r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.error.contains(u("рабочий каталог")));
    EXPECT_TRUE(server.requests().empty());
    ExpectUnchanged(rows);
}

TEST_F(Sending, DatabaseRefusalAfterTheServerTookTheArchiveIsReported)
{
    std::vector<postpad::TSendRec> rows = Documents(3);
    const auto server = Serve(rows);
    // The row claims a seance its document is not of: the database refuses its send date.
    rows[1].SeansID = PlainSeance();

    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    ASSERT_EQ(r.errors.size(), 1) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.errors.front().contains(rows[1].XmlName));
    EXPECT_EQ(r.matched, (std::vector<size_t>{0, 2}));
    for (size_t i : {0, 2})
        EXPECT_NE(Db(rows[i].SendID).at("SEND_DATE").asDateTime(), kEmptyDate);
    EXPECT_EQ(Db(rows[1].SendID).at("SEND_DATE").asDateTime(), kEmptyDate);
    EXPECT_EQ(rows[1].SendDate, kEmptyDate);
    for (const postpad::TSendRec& row : rows)
        EXPECT_FALSE(Db(row.SendID).at("ZIPNAME").asString().isEmpty());
    // The reported errors are stored even where the send date was refused: 1 + 2.
    EXPECT_EQ(d.count("select RESULT_ID from XML_RESULTS"), 3);
    EXPECT_FALSE(d.t.trWrite.active());
}

namespace {

// A reply of one `result` per row with the given error codes.
QByteArray ReplyWith(const std::vector<postpad::TSendRec>& rows, const std::vector<std::vector<int>>& codes)
{
    QByteArray r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<files>";
    for (size_t i = 0; i < rows.size(); ++i) {
        r += "<result filename=\"" + rows[i].XmlName.toUtf8() + "\" errcount=\"" +
             QByteArray::number(static_cast<int>(codes[i].size())) + "\">";
        for (int code : codes[i])
            r += "<error code=\"" + QByteArray::number(code) + "\">Ошибка</error>";
        r += "</result>";
    }
    return r + "</files>";
}

class SendingRefused : public Sending {
protected:
    // From now on the database refuses each change of `table` that `when` matches, as a
    // constraint would: a trigger of this test's own database. Gives the trigger's name.
    QString Refuse(const char* table, const char* event, const QString& when)
    {
        const QString name = QStringLiteral("TEST_REFUSE_%1").arg(++refusals);
        d.t.exec(QStringLiteral("create trigger %1 for %2 active before %3 as begin if (%4) then "
                                "exception ZV_ERROR 'Отказ базы данных'; end")
                     .arg(name, QLatin1String(table), QLatin1String(event), when));
        return name;
    }

    std::unique_ptr<CollectServer> Answer(const QByteArray& body)
    {
        TReplyCase reply;
        reply.body = body;
        auto server = std::make_unique<CollectServer>(reply);
        Addresses(server->url(), QString());
        return server;
    }

    // The stored errors as (document, code), in that order.
    std::vector<std::pair<std::int64_t, std::int64_t>> StoredErrors()
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (const dbtest::Row& r :
             d.select(QStringLiteral("select SEND_ID, CODE from XML_RESULTS order by SEND_ID, CODE")).rows)
            out.emplace_back(r.at("SEND_ID").asInteger(), r.at("CODE").asInteger());
        return out;
    }

    int refusals = 0;
};

} // namespace

// The very last statement of an archive's bookkeeping is refused: the one transaction is
// rolled back and the statement-by-statement retry stores every archive, send date and other
// error exactly once, and reports the one refusal.
TEST_F(SendingRefused, ALateRefusalStoresEverythingElseExactlyOnce)
{
    std::vector<postpad::TSendRec> rows = Documents(3);
    const auto server = Answer(ReplyWith(rows, {{}, {100}, {100, 101}}));
    Refuse("XML_RESULTS", "insert", QStringLiteral("new.CODE = 101"));

    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    ASSERT_EQ(r.errors.size(), 1) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.errors.front().contains(QStringLiteral("101"))) << r.errors.front().toStdString();
    EXPECT_TRUE(r.errors.front().contains(u("Отказ базы данных"))) << r.errors.front().toStdString();
    EXPECT_EQ(r.matched, (std::vector<size_t>{0, 1, 2}));
    const QString zipName = PostedFile(server->lastBody()).first;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const dbtest::Row db = Db(rows[i].SendID);
        EXPECT_EQ(db.at("ZIPNAME").asString(), zipName);
        EXPECT_EQ(rows[i].ZipName, zipName);
        EXPECT_NE(db.at("SEND_DATE").asDateTime(), kEmptyDate);
        EXPECT_DOUBLE_EQ(db.at("SEND_DATE").asDateTime(), rows[i].SendDate);
        EXPECT_EQ(db.at("ERR_COUNT").asInteger(), static_cast<int>(i));
    }
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{rows[1].SendID, 100},
                                                                         {rows[2].SendID, 100}};
    EXPECT_EQ(StoredErrors(), expected);
    EXPECT_FALSE(d.t.trWrite.active());
}

// The archive of the middle document is refused: the archive stays recorded for the first
// only, in the database and in the rows; the send dates and errors of all three are stored
// once each.
TEST_F(SendingRefused, ARefusedArchiveStopsTheArchiveBookkeepingThere)
{
    std::vector<postpad::TSendRec> rows = Documents(3);
    const auto server = Answer(ReplyWith(rows, {{100}, {100}, {100}}));
    Refuse("XML_FILES", "update",
           QStringLiteral("new.SEND_ID = %1 and new.ZIPNAME <> old.ZIPNAME").arg(rows[1].SendID));

    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    ASSERT_EQ(r.errors.size(), 1) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.errors.front().contains(rows[1].XmlName)) << r.errors.front().toStdString();
    EXPECT_EQ(r.matched, (std::vector<size_t>{0, 1, 2}));
    const QString zipName = PostedFile(server->lastBody()).first;
    EXPECT_EQ(Db(rows[0].SendID).at("ZIPNAME").asString(), zipName);
    EXPECT_EQ(rows[0].ZipName, zipName);
    for (size_t i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Db(rows[i].SendID).at("ZIPNAME").asString(), QString());
        EXPECT_EQ(Db(rows[i].SendID).at("ZIP_DATE").asDateTime(), kEmptyDate);
        EXPECT_EQ(rows[i].ZipName, QString());
    }
    for (const postpad::TSendRec& row : rows)
        EXPECT_NE(Db(row.SendID).at("SEND_DATE").asDateTime(), kEmptyDate);
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
        {rows[0].SendID, 100}, {rows[1].SendID, 100}, {rows[2].SendID, 100}};
    EXPECT_EQ(StoredErrors(), expected);
    EXPECT_FALSE(d.t.trWrite.active());
}

// A send date the database refuses leaves the document unsent, in the database and in the
// row, and says so; sent again once the database takes it, it is recorded once.
TEST_F(SendingRefused, ARefusedSendDateLeavesTheDocumentUnsentUntilARetry)
{
    std::vector<postpad::TSendRec> rows = Documents(1);
    const std::int32_t id = rows[0].SendID;
    const QString trigger = Refuse("XML_FILES", "update", QStringLiteral("new.SEND_DATE <> old.SEND_DATE"));
    {
        const auto server = Answer(ReplyWith(rows, {{100, 101}}));
        const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
        ASSERT_TRUE(r.sent) << r.error.toStdString();
        ASSERT_EQ(r.errors.size(), 1) << r.errors.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(r.errors.front().contains(rows[0].XmlName));
        EXPECT_TRUE(r.matched.empty());
    }
    EXPECT_EQ(rows[0].SendDate, kEmptyDate);
    EXPECT_EQ(rows[0].ErrCount, 0);
    EXPECT_EQ(Db(id).at("SEND_DATE").asDateTime(), kEmptyDate);
    const QString sent = QStringLiteral("select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, "
                                        "RESULT_DATE, SEANS_ID, ERR_COUNT from GET_SEND_XML(%1)").arg(holding);
    const QString unsent = QStringLiteral("select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, "
                                          "RESULT_DATE, SEANS_ID, ERR_COUNT from GET_NOT_SEND_XML(%1)").arg(holding);
    EXPECT_EQ(d.ids(unsent, "SEND_ID"), std::vector<std::int64_t>{id});
    EXPECT_TRUE(d.ids(sent, "SEND_ID").empty());
    // The errors the server reported are kept, once each.
    EXPECT_EQ(StoredErrors(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{id, 100}, {id, 101}}));

    d.t.exec(QStringLiteral("drop trigger %1").arg(trigger));
    const auto server = Answer(ReplyWith(rows, {{}}));
    const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, rows, 0);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.matched, std::vector<size_t>{0});
    EXPECT_NE(rows[0].SendDate, kEmptyDate);
    EXPECT_DOUBLE_EQ(Db(id).at("SEND_DATE").asDateTime(), rows[0].SendDate);
    EXPECT_EQ(d.ids(sent, "SEND_ID"), std::vector<std::int64_t>{id});
    EXPECT_TRUE(d.ids(unsent, "SEND_ID").empty());
    EXPECT_EQ(StoredErrors().size(), 2u);
    EXPECT_FALSE(d.t.trWrite.active());
}
