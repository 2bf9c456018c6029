// Forming and storing the document of a 500-ticket seance against the ticket query plus one
// bare INS_NEW_XML of the same bytes; sending 50 documents as one archive to the local
// collection server against libzip plus one bare libcurl post of the same files.
//
// What each side of the send comparison does, per iteration, against the same server:
//  BM_SendArchiveOf50 (SendDocuments, the program's path): reads the 50 documents from the
//    database in one query, writes them into the work folder, zips them with libzip (default
//    deflate, as the bare side), posts the archive with libcurl on a worker thread (HTTP/1.0,
//    the program's headers), saves and parses the reply, records SET_ZIPNAME_ZIPDATE and
//    SET_SENDDATE for the 50 rows in one write transaction and commits, removes the files.
//    The database is the build's template copied as is, so it keeps the engine's default
//    forced writes, as the program's own database does: every commit waits for the disk.
//  BM_BareZipAndPostOf50: zips the same 50 files, already lying on disk, with libzip and
//    posts them in one libcurl call on the calling thread; no database, no reply handling.
// The BM_SendPart_* benchmarks time the steps the bare side does not do, on their own, so
// the difference can be told apart: reading the documents, writing and removing the
// transit files, and the reply's bookkeeping in the database.
#include "collectserver.h"
#include "dbtest.h"

#include "common/settings.h"
#include "send/sendFormat.h"
#include "send/sendReply.h"
#include "send/sendZip.h"
#include "send/xmlDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdexcept>
#include <zip.h>

using dbtest::At;

namespace {

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// One cinema, one room, one seance of 500 tickets.
struct FormFixture {
    dbtest::Db d;
    std::int64_t seans = 0;
    postpad::TDocSeance seance;
    QByteArray bytes;
    std::int64_t n = 0;

    FormFixture()
    {
        const std::int32_t none = d.sectionNone();
        const std::int32_t stalls = d.newSection("Партер");
        const std::int32_t adult = d.newType("Взрослый", 150, 0);
        const std::int32_t org = d.newOrg("Кинотеатр", "k", -1, 7);
        const std::int32_t room = d.newRoom(org, "Красный зал", 25, 20);
        seans = d.newSeans(room, At(2010, 3, 5, 18, 0), "Фильм");
        for (int i = 0; i < 500; ++i)
            d.newTicket(seans, adult, i % 2 ? none : stalls, 1 + i / 20, 1 + i % 20, 150, 0,
                        At(2010, 3, 5, 17, 0, i % 60));
        seance.SeansID = seans;
        seance.FilmName = U("Фильм");
        seance.PUNumber = QStringLiteral("111009910");
        seance.SeansDate = At(2010, 3, 5, 18, 0);
        bytes = postpad::BuildSeansXml(7, U("Красный зал"), seance,
                                       postpad::ReadNewTickets(d.t.db, d.t.trRead, seans));
    }

    void reset()
    {
        d.t.exec(QStringLiteral("update SELE_TICKETS set INCL_TO_XML = 0, SEND_ID = null"));
        d.t.exec(QStringLiteral("delete from XML_FILES"));
    }

    // Outside the timing: every ticket back to "in no document", and a new creation time.
    zv::TDateTime freshRound(benchmark::State& state)
    {
        state.PauseTiming();
        reset();
        const zv::TDateTime t = At(2011, 1, 1) + (++n) / 86400000.0;
        state.ResumeTiming();
        return t;
    }
};

FormFixture& Form()
{
    static FormFixture f;
    return f;
}

void BM_FormAndStore500(benchmark::State& state)
{
    FormFixture& f = Form();
    for (auto _ : state) {
        const zv::TDateTime t = f.freshRound(state);
        const postpad::TFormResult r = postpad::DocForgeOnSeans(
            f.d.t.db, f.d.t.trRead, f.d.t.trWrite, 7, U("Красный зал"), f.seance, [t] { return t; });
        if (r.kind != postpad::TFormResult::Stored)
            state.SkipWithError(r.message.toStdString().c_str());
    }
}

void BM_TicketQueryPlusBareInsert500(benchmark::State& state)
{
    FormFixture& f = Form();
    for (auto _ : state) {
        const zv::TDateTime t = f.freshRound(state);
        const auto tickets = postpad::ReadNewTickets(f.d.t.db, f.d.t.trRead, f.seans);
        benchmark::DoNotOptimize(tickets.size());
        f.d.call(dbtest::sql::InsNewXml, {{"SEANSID", dbtest::I64(f.seans)},
                                          {"XML_DATE", dbtest::Dt(t)},
                                          {"XMLNAME", dbtest::S(postpad::XmlFileName(7, t))},
                                          {"XML", dbtest::B(f.bytes)}});
    }
}

// 50 stored documents of 100 tickets each, a work folder, and a server answering with a
// result for each.
struct SendFixture {
    static constexpr int kDocs = 50;
    dbtest::Db d;
    QTemporaryDir root;
    QString work;
    QString bare; // the same files, for the bare path
    QString replyFile; // the server's reply as the program saves it, for the bookkeeping part
    std::vector<postpad::TSendRec> rows;
    std::unique_ptr<zvtest::CollectServer> server;
    postpad::TSendContext ctx;

    SendFixture()
    {
        const std::int32_t org = d.newOrg("Кинотеатр", "k", -1, 7);
        const std::int32_t room = d.newRoom(org, "Красный зал", 25, 20);
        const std::int64_t seans = d.newSeans(room, At(2010, 3, 5, 18, 0), "Фильм");
        postpad::TDocSeance seance;
        seance.FilmName = U("Фильм");
        seance.SeansDate = At(2010, 3, 5, 18, 0);
        std::vector<postpad::TDocTicket> tickets(100);
        for (size_t i = 0; i < tickets.size(); ++i)
            tickets[i] = {static_cast<int>(1 + i / 20), static_cast<int>(1 + i % 20),
                          U("Взрослый"), 150, 0, At(2010, 3, 5, 17, 0, int(i % 60)), U("Партер")};
        work = root.filePath(QStringLiteral("WorkDir"));
        bare = root.filePath(QStringLiteral("Bare"));
        QDir().mkpath(work);
        QDir().mkpath(bare);
        QByteArray reply = "<?xml version=\"1.0\"?>\r\n<files>";
        for (int i = 0; i < kDocs; ++i) {
            postpad::TSendRec r;
            r.XmlName = postpad::XmlFileName(7, At(2010, 3, 6, 10, 0, 0, i));
            const QByteArray xml = postpad::BuildSeansXml(7, U("Красный зал"), seance, tickets);
            r.SendID = d.newXml(seans, r.XmlName, xml);
            r.SeansID = seans;
            rows.push_back(r);
            postpad::WriteDocumentFile(bare, r.XmlName, xml);
            reply += "<result filename=\"" + r.XmlName.toUtf8() + "\" errcount=\"0\"/>";
        }
        zvtest::TReplyCase rc;
        rc.body = reply + "</files>";
        replyFile = root.filePath(QStringLiteral("ResXML.xml"));
        QFile saved(replyFile);
        if (!saved.open(QIODevice::WriteOnly) || saved.write(rc.body.mid(rc.body.indexOf('\n') + 1)) < 0)
            throw std::runtime_error("cannot write the reply file");
        server = std::make_unique<zvtest::CollectServer>(rc, 3600 * 1000);
        ctx.db = &d.t.db;
        ctx.trRead = &d.t.trRead;
        ctx.trWrite = &d.t.trWrite;
        ctx.workDir = work;
        ctx.settingsFile = root.filePath(QStringLiteral("DocForge.ini"));
        zv::TIniFile(ctx.settingsFile).WriteString(QStringLiteral("Addr"), QStringLiteral("Battle"), server->url());
    }
};

SendFixture& Send()
{
    static SendFixture f;
    return f;
}

void BM_SendArchiveOf50(benchmark::State& state)
{
    SendFixture& f = Send();
    const postpad::TSendAccount account{QStringLiteral("login"), QStringLiteral("pw"), 7};
    for (auto _ : state) {
        std::vector<postpad::TSendRec> rows = f.rows;
        const postpad::TSendReport r = postpad::SendDocuments(f.ctx, account, rows, 0);
        if (!r.sent || r.matched.size() != rows.size())
            state.SkipWithError(r.error.toStdString().c_str());
    }
}

size_t Discard(char*, size_t size, size_t n, void*)
{
    return size * n;
}

void BM_BareZipAndPostOf50(benchmark::State& state)
{
    SendFixture& f = Send();
    const QByteArray url = f.server->url().toUtf8();
    const QString zipPath = f.bare + QStringLiteral("/bare.zip");
    for (auto _ : state) {
        QFile::remove(zipPath);
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &err);
        for (const postpad::TSendRec& r : f.rows) {
            const QByteArray path = QFile::encodeName(f.bare + QLatin1Char('/') + r.XmlName);
            zip_file_add(za, r.XmlName.toUtf8().constData(), zip_source_file(za, path.constData(), 0, -1),
                         ZIP_FL_ENC_UTF_8);
        }
        zip_close(za);
        QFile z(zipPath);
        z.open(QIODevice::ReadOnly);
        const QByteArray body = postpad::BuildMultipartBody(QStringLiteral("login"), QStringLiteral("pw"),
                                                            QStringLiteral("bare.zip"), z.readAll());
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
        if (curl_easy_perform(c) != CURLE_OK)
            state.SkipWithError("post failed");
        curl_easy_cleanup(c);
    }
}

// The steps of the program's path that the bare side does not do.

// The 50 documents read from the database (one query, one read transaction).
void BM_SendPart_ReadDocs50(benchmark::State& state)
{
    SendFixture& f = Send();
    std::vector<std::int32_t> ids;
    for (const postpad::TSendRec& r : f.rows)
        ids.push_back(r.SendID);
    for (auto _ : state)
        benchmark::DoNotOptimize(postpad::ReadStoredXmls(*f.ctx.db, *f.ctx.trRead, ids).size());
}

// The 50 transit files written into the work folder and removed again.
void BM_SendPart_TransitFiles50(benchmark::State& state)
{
    SendFixture& f = Send();
    std::vector<QByteArray> bytes;
    for (const postpad::TSendRec& r : f.rows) {
        QFile in(f.bare + QLatin1Char('/') + r.XmlName);
        in.open(QIODevice::ReadOnly);
        bytes.push_back(in.readAll());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < f.rows.size(); ++i)
            postpad::WriteDocumentFile(f.work, f.rows[i].XmlName, bytes[i]);
        for (const postpad::TSendRec& r : f.rows)
            QFile::remove(f.work + QLatin1Char('/') + r.XmlName);
    }
}

// The reply's bookkeeping of a real archive send: SET_ZIPNAME_ZIPDATE and SET_SENDDATE for
// each of the 50 rows in one write transaction, committed (forced writes, as above).
void BM_SendPart_Bookkeeping50(benchmark::State& state)
{
    SendFixture& f = Send();
    const QString zipName = postpad::ZipFileName(7, At(2010, 3, 6, 12, 0));
    for (auto _ : state) {
        std::vector<postpad::TSendRec> rows = f.rows;
        QStringList errors;
        f.ctx.trWrite->StartTransaction();
        {
            postpad::TSendRecorder recorder(f.ctx.db, f.ctx.trWrite, true);
            for (const postpad::TSendRec& r : rows)
                recorder.setZipDate(r.SendID, zipName, At(2010, 3, 6, 12, 0), r.XmlName, errors);
            postpad::ApplyReply(recorder, f.replyFile, At(2010, 3, 6, 12, 1), At(2010, 3, 6, 12, 2), rows);
        }
        f.ctx.trWrite->Commit();
        if (!errors.isEmpty())
            state.SkipWithError(errors.join(QLatin1Char(' ')).toStdString().c_str());
    }
}

} // namespace

BENCHMARK(BM_FormAndStore500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicketQueryPlusBareInsert500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendArchiveOf50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZipAndPostOf50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPart_ReadDocs50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPart_TransitFiles50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPart_Bookkeeping50)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("no_proxy", "127.0.0.1");
    QCoreApplication app(argc, argv);
    postpad::SetUserLocale(QLocale(QLocale::Russian, QLocale::Russia));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
