// Sending end to end: a real database, the work folder, the tests' collection server.
#include "sendcore_fixture.h"

#include "collectserver.h"
#include "common/settings.h"
#include "send/sendZip.h"

#include <QDir>
#include <QTemporaryDir>
#include <map>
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
    const qsizetype end = body.indexOf("\r\n--" + QByteArray(postpad::kBoundary), start);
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
        ctx.options.timeoutMs = 800;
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
            EXPECT_EQ(db.at("ZIP_DATE").asDateTime(), postpad::EmptyDate());
            EXPECT_EQ(db.at("SEND_DATE").asDateTime(), postpad::EmptyDate());
            EXPECT_EQ(r.SendDate, postpad::EmptyDate());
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
        EXPECT_NE(db.at("SEND_DATE").asDateTime(), postpad::EmptyDate());
        EXPECT_DOUBLE_EQ(db.at("SEND_DATE").asDateTime(), rows[i].SendDate);
        EXPECT_EQ(db.at("ERR_COUNT").asInteger(), static_cast<int>(i));
        EXPECT_EQ(rows[i].ErrCount, static_cast<int>(i));
    }
    EXPECT_EQ(d.count("select RESULT_ID from XML_RESULTS"), 3); // 0 + 1 + 2
    // Only what was there before stays in the work folder.
    EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("zvn_99_left_over.xml")});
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
    EXPECT_NE(sent[0].SendDate, postpad::EmptyDate());
    EXPECT_FALSE(sent[0].ZipName.isEmpty());
    ExpectUnchanged(rows);
    EXPECT_TRUE(WorkFiles().isEmpty());
}

TEST_F(Sending, FailedSendsChangeNothing)
{
    struct Case {
        const char* name;
        int status;
        int delayMs;
        int documents;
    } cases[] = {{"timeout, single", 200, 3000, 1}, {"timeout, archive", 200, 3000, 3},
                 {"500, single", 500, 0, 1},         {"500, archive", 500, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<postpad::TSendRec> rows = Documents(c.documents);
        TReplyCase reply;
        reply.status = c.status;
        reply.delayMs = c.delayMs;
        reply.body = Results(rows);
        CollectServer server(reply);
        Addresses(server.url(), QString());
        std::vector<postpad::TSendRec> sent = rows;
        const postpad::TSendReport r = postpad::SendDocuments(ctx, holdingAccount, sent, 0);
        EXPECT_FALSE(r.sent);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.matched.empty());
        EXPECT_EQ(server.requests().size(), 1u);
        ExpectUnchanged(sent);
        EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(QLatin1Char(' ')).toStdString();
    }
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
        EXPECT_NE(Db(rows[i].SendID).at("SEND_DATE").asDateTime(), postpad::EmptyDate());
    EXPECT_EQ(Db(rows[1].SendID).at("SEND_DATE").asDateTime(), postpad::EmptyDate());
    EXPECT_EQ(rows[1].SendDate, postpad::EmptyDate());
    for (const postpad::TSendRec& row : rows)
        EXPECT_FALSE(Db(row.SendID).at("ZIPNAME").asString().isEmpty());
    // The reported errors are stored even where the send date was refused: 1 + 2.
    EXPECT_EQ(d.count("select RESULT_ID from XML_RESULTS"), 3);
    EXPECT_FALSE(d.t.trWrite.active());
}
