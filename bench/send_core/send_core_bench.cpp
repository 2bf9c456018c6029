// PostPad on a database of a year's work, which each fixture builds itself: 1,000 seances
// of 100 sales (one in twenty returned, with its reversal row), 10,000 sent documents.
//
// Forming (BM_FormAndStore2000/<other sales>): the document of one more seance of 2,000 new
// tickets, formed, checked and stored, against its floor BM_TicketQueryPlusBareInsert2000:
// the ticket query plus one bare INS_NEW_XML of the same bytes. The argument is the number
// of sales of the other seances (10,000, 100,000 = the year, 200,000): forming must not
// grow with them.
//
// The seance list (BM_SeansList/<scope>): GET_ALL_SEANSES read as the window reads it, for
// the whole cinema (0) and for one room (1), against BM_GroupedRead/<scope>: one grouped read
// of the same seances' sales taking the same four totals.
//
// Sending 50 documents as one archive, with forced writes on (the template's default, as
// the program's own database has it):
//  BM_SendArchiveOf50 (SendDocuments, the program's path): reads the 50 documents, writes
//    them into the work folder, zips them with libzip, posts the archive with libcurl on a
//    worker thread, saves and parses the reply, records SET_ZIPNAME_ZIPDATE and
//    SET_SENDDATE for the 50 rows, commits, removes the files.
//  BM_BareZipAndPostOf50: zips the same 50 files, already lying on disk, with libzip and
//    posts them in one libcurl call on the calling thread; no database, no reply handling.
//  BM_FairFloorOf50: the bare zip and post, plus reading the 50 documents and the same
//    SET_ZIPNAME_ZIPDATE and SET_SENDDATE statements, each prepared once, all in one
//    transaction, committed.
// The BM_SendPart_* benchmarks time the steps the bare side does not do, on their own.
#include "collectserver.h"
#include "dbtest.h"

#include "common/settings.h"
#include "send/sendData.h"
#include "send/sendFormat.h"
#include "send/sendReply.h"
#include "send/sendZip.h"
#include "send/xmlDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <zip.h>

using dbtest::At;

namespace {

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// A year's work in one cinema of four rooms: `seances` seances of 100 sales each, one
// sale in twenty returned with its reversal row, every sale in one of the seance's ten sent
// documents. Built by the database itself, in one statement.
// Returns the first room.
std::int32_t FillYear(dbtest::Db& d, std::int32_t org, int seances, std::int32_t type, std::int32_t section)
{
    std::int32_t rooms[4];
    for (int i = 0; i < 4; ++i)
        rooms[i] = d.newRoom(org, "Зал", 25, 20);
    d.t.exec(QStringLiteral(
        "execute block as "
        "declare i integer = 0; declare j integer; declare k integer; declare sid bigint; "
        "declare doc integer; declare sale bigint; "
        "begin "
        "  while (i < %1) do begin "
        "    insert into SEANSES (ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) "
        "      values (decode(mod(:i, 4), 0, %2, 1, %3, 2, %4, %5), "
        "              dateadd(:i * 6 hour to timestamp '2009-01-01 10:00'), 'Фильм ' || :i, '111009910') "
        "      returning SEANS_ID into :sid; "
        "    k = 0; "
        "    while (k < 10) do begin "
        "      insert into XML_FILES (SEANS_ID, XML_DATE, XMLNAME, XML, SEND_DATE, RESULT_DATE) "
        "        values (:sid, timestamp '2009-06-01 00:00', 'y_' || :i || '_' || :k || '.xml', '<seans/>', "
        "                timestamp '2009-06-01 00:01', timestamp '2009-06-01 00:02') "
        "        returning SEND_ID into :doc; "
        "      k = k + 1; "
        "    end "
        "    j = 0; "
        "    while (j < 100) do begin "
        "      insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
        "          DISCOUNT, SALE_DATE, INCL_TO_XML, SEND_ID) "
        "        values (:sid, 1 + :j / 20, 1 + mod(:j, 20), %6, %7, 150, 10, "
        "                dateadd(:i * 6 hour to timestamp '2009-01-01 09:00'), 2, :doc) "
        "        returning SALE_ID into :sale; "
        "      if (mod(:j, 20) = 7) then begin "
        "        update SELE_TICKETS set RETURNED = 1 where SALE_ID = :sale; "
        "        insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
        "            DISCOUNT, SALE_DATE, INCL_TO_XML, SEND_ID, REVERSAL_OF) "
        "          values (:sid, 1 + :j / 20, 1 + mod(:j, 20), %6, %7, -150, -10, "
        "                  dateadd(:i * 6 hour to timestamp '2009-01-01 09:30'), 2, :doc, :sale); "
        "        j = j + 1; "
        "      end "
        "      j = j + 1; "
        "    end "
        "    i = i + 1; "
        "  end "
        "end")
                 .arg(seances)
                 .arg(rooms[0])
                 .arg(rooms[1])
                 .arg(rooms[2])
                 .arg(rooms[3])
                 .arg(type)
                 .arg(section));
    return rooms[0];
}

// The year (its other sales given) and one more seance of 2,000 new tickets.
struct FormFixture {
    dbtest::Db d;
    std::int32_t org = 0;
    std::int32_t firstRoom = 0;
    std::int64_t seans = 0;
    postpad::TDocSeance seance;
    QByteArray bytes;

    explicit FormFixture(int otherSales)
    {
        const std::int32_t none = d.sectionNone();
        const std::int32_t stalls = d.newSection("Партер");
        const std::int32_t adult = d.newType("Взрослый", 150, 0);
        org = d.newOrg("Кинотеатр", "k", -1, 7);
        firstRoom = FillYear(d, org, otherSales / 100, adult, none);
        const std::int32_t room = d.newRoom(org, "Красный зал", 50, 40);
        seans = d.newSeans(room, At(2010, 3, 5, 18, 0), "Фильм");
        d.t.exec(QStringLiteral(
                     "execute block as declare i integer = 0; begin while (i < 2000) do begin "
                     "insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
                     "DISCOUNT, SALE_DATE) values (%1, 1 + :i / 40, 1 + mod(:i, 40), %2, "
                     "iif(mod(:i, 2) = 1, %3, %4), 150, 0, dateadd(mod(:i, 60) second to "
                     "timestamp '2010-03-05 17:00')); i = i + 1; end end")
                     .arg(seans)
                     .arg(adult)
                     .arg(none)
                     .arg(stalls));
        seance.SeansID = seans;
        seance.FilmName = U("Фильм");
        seance.PUNumber = QStringLiteral("111009910");
        seance.SeansDate = At(2010, 3, 5, 18, 0);
        bytes = postpad::BuildSeansXml(7, U("Красный зал"), seance,
                                       postpad::ReadNewTickets(d.t.db, d.t.trRead, seans));
        // The fill's pages reach the disk, and every sale is read once, before any timing:
        // whichever benchmark comes first would otherwise pay for both.
        ::sync();
        d.t.scalar(QStringLiteral("select count(*) from SELE_TICKETS"));
    }

    void reset()
    {
        d.t.exec(QStringLiteral("update SELE_TICKETS set INCL_TO_XML = 0, SEND_ID = null "
                                "where SEANS_ID = %1").arg(seans));
        d.t.exec(QStringLiteral("delete from XML_FILES where SEANS_ID = %1").arg(seans));
    }

    // Outside the timing: every ticket back to "in no document", and a new creation time.
    // The times run on across all fixtures: forming waits for a name time later than any
    // it gave before, and a time going back would be timed as that wait.
    zv::TDateTime freshRound(benchmark::State& state)
    {
        static std::int64_t rounds = 0;
        state.PauseTiming();
        reset();
        const zv::TDateTime t = At(2011, 1, 1) + (++rounds) / 86400000.0;
        state.ResumeTiming();
        return t;
    }
};

FormFixture& Form(int otherSales)
{
    static std::map<int, std::unique_ptr<FormFixture>> fixtures;
    auto& f = fixtures[otherSales];
    if (!f)
        f = std::make_unique<FormFixture>(otherSales);
    return *f;
}

void BM_FormAndStore2000(benchmark::State& state)
{
    FormFixture& f = Form(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const zv::TDateTime t = f.freshRound(state);
        const postpad::TFormResult r = postpad::DocForgeOnSeans(
            f.d.t.db, f.d.t.trRead, f.d.t.trWrite, 7, U("Красный зал"), f.seance, [t] { return t; });
        if (r.kind != postpad::TFormResult::Stored)
            state.SkipWithError(r.message.toStdString().c_str());
    }
}

void BM_TicketQueryPlusBareInsert2000(benchmark::State& state)
{
    FormFixture& f = Form(static_cast<int>(state.range(0)));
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

// The steps of forming that the floor does not take, on their own (2,000 tickets, the year).
void BM_FormPart_BuildXml2000(benchmark::State& state)
{
    FormFixture& f = Form(100000);
    f.reset();
    const auto tickets = postpad::ReadNewTickets(f.d.t.db, f.d.t.trRead, f.seans);
    for (auto _ : state)
        benchmark::DoNotOptimize(postpad::BuildSeansXml(7, U("Красный зал"), f.seance, tickets).size());
}

void BM_FormPart_CheckWellFormed2000(benchmark::State& state)
{
    FormFixture& f = Form(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(postpad::CheckWellFormed(f.bytes).size());
}

// The seance list of the whole cinema (0) or of its first room (1).
postpad::TListScope ListScope(FormFixture& f, std::int64_t which)
{
    postpad::TListScope scope;
    scope.HoldingID = -1;
    scope.OrgID = f.org;
    scope.argCount = 2;
    if (which == 1) {
        scope.RoomID = f.firstRoom;
        scope.argCount = 3;
    }
    return scope;
}

void BM_SeansList(benchmark::State& state)
{
    FormFixture& f = Form(100000);
    const QString sql = postpad::SeansListSQL(ListScope(f, state.range(0)));
    for (auto _ : state) {
        int rows = 0;
        postpad::ReadSeansList(f.d.t.db, f.d.t.trRead, sql, [&](zv::TSeansRec&&) { ++rows; });
        benchmark::DoNotOptimize(rows);
    }
}

void BM_GroupedRead(benchmark::State& state)
{
    FormFixture& f = Form(100000);
    const postpad::TListScope scope = ListScope(f, state.range(0));
    // Each read at its best: the cinema holds every sale of the database, so its seances'
    // sales are the whole table; a room's seances are found by their index, their sales
    // by theirs.
    const char* const totals = "select t.SEANS_ID, count(iif(t.REVERSAL_OF is null, 1, null)) as TOTAL, "
                               "count(t.REVERSAL_OF) as ANNUL, sum(t.PRICE) as SUMMA, sum(t.DISCOUNT) as DISC ";
    const QString sql =
        state.range(0) == 1
            ? QString::fromLatin1(totals) +
                  QStringLiteral("from SEANSES s join SELE_TICKETS t on t.SEANS_ID = s.SEANS_ID "
                                 "where s.ROOM_ID = %1 group by t.SEANS_ID "
                                 "plan sort (join (s index (IX_SEANSES_ROOM_DATE), t index (FK_SELE_TICKETS_SEANS)))")
                      .arg(scope.RoomID)
            : QString::fromLatin1(totals) + QStringLiteral("from SELE_TICKETS t group by t.SEANS_ID");
    for (auto _ : state) {
        double sum = 0;
        postpad::WithRead(f.d.t.trRead, [&] {
            zv::TQuery q(f.d.t.db, f.d.t.trRead);
            q.setSQL(sql);
            q.ExecQuery();
            for (; !q.eof(); q.next())
                sum += static_cast<double>(q.fieldByName(QStringLiteral("SEANS_ID")).asInt64()) +
                       q.fieldByName(QStringLiteral("TOTAL")).asInteger() +
                       q.fieldByName(QStringLiteral("ANNUL")).asInteger() +
                       q.fieldByName(QStringLiteral("SUMMA")).asDouble() +
                       q.fieldByName(QStringLiteral("DISC")).asDouble();
            q.close();
        });
        benchmark::DoNotOptimize(sum);
    }
}

// 50 stored documents of 100 tickets each, a work folder, and a server answering with a
// result for each.
struct SendFixture {
    static constexpr int kDocs = 50;
    FormFixture& year = Form(100000);
    dbtest::Db& d = year.d;
    QTemporaryDir root;
    QString work;
    QString bare; // the same files, for the bare path
    QString replyFile; // the server's reply as the program saves it, for the bookkeeping part
    std::vector<postpad::TSendRec> rows;
    std::unique_ptr<zvtest::CollectServer> server;
    postpad::TSendContext ctx;

    SendFixture()
    {
        const std::int32_t room = d.newRoom(year.org, "Синий зал", 25, 20);
        const std::int64_t seans = d.newSeans(room, At(2010, 3, 6, 18, 0), "Фильм");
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

// The 50 files, already lying on disk, zipped with libzip and posted in one libcurl call
// on the calling thread.
void ZipAndPost(const SendFixture& f, const QByteArray& url, const QString& zipPath, benchmark::State& state)
{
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
                                                        QFileInfo(zipPath).fileName(), z.readAll());
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    if (curl_easy_perform(c) != CURLE_OK)
        state.SkipWithError("post failed");
    curl_easy_cleanup(c);
}

void BM_BareZipAndPostOf50(benchmark::State& state)
{
    SendFixture& f = Send();
    const QByteArray url = f.server->url().toUtf8();
    const QString zipPath = f.bare + QStringLiteral("/bare.zip");
    for (auto _ : state) {
        ZipAndPost(f, url, zipPath, state);
    }
}

// The bare zip and post, plus what a fair program must do besides: read the 50 documents,
// and record the archive and the reply with the same statements, prepared once, in one
// transaction.
void BM_FairFloorOf50(benchmark::State& state)
{
    SendFixture& f = Send();
    const QByteArray url = f.server->url().toUtf8();
    const QString zipPath = f.bare + QStringLiteral("/fair.zip");
    QStringList ids;
    for (const postpad::TSendRec& r : f.rows)
        ids << QString::number(r.SendID);
    const QString read = QStringLiteral("select SEND_ID, XMLNAME, XMLBLOB from GET_XML where SEND_ID in (%1)")
                             .arg(ids.join(QLatin1Char(',')));
    const zv::TDateTime packed = At(2010, 3, 6, 12, 0);
    for (auto _ : state) {
        zv::TTransaction& tr = *f.ctx.trWrite;
        tr.StartTransaction();
        {
            zv::TQuery q(*f.ctx.db, tr);
            q.setSQL(read);
            q.ExecQuery();
            qsizetype bytes = 0;
            for (; !q.eof(); q.next())
                bytes += q.fieldByName(QStringLiteral("XMLBLOB")).asBlob().size() +
                         q.fieldByName(QStringLiteral("XMLNAME")).asString().size();
            q.close();
            benchmark::DoNotOptimize(bytes);
        }
        ZipAndPost(f, url, zipPath, state);
        zv::TQuery zipDate(*f.ctx.db, tr);
        zipDate.setSQL(QStringLiteral("execute procedure SET_ZIPNAME_ZIPDATE (?SEND_ID, ?ZIPNAME, ?ZIP_DATE)"));
        zv::TQuery sendDate(*f.ctx.db, tr);
        sendDate.setSQL(QStringLiteral("execute procedure SET_SENDDATE (?SEND_DATE, ?RECIVE_DATE, "
                                       "?FILENAME, ?SEANS_ID, ?ERR_COUNT)"));
        for (const postpad::TSendRec& r : f.rows) {
            zipDate.paramByName(QStringLiteral("SEND_ID")).setInteger(r.SendID);
            zipDate.paramByName(QStringLiteral("ZIPNAME")).setString(QStringLiteral("fair.zip"));
            zipDate.paramByName(QStringLiteral("ZIP_DATE")).setDateTime(packed);
            zipDate.ExecQuery();
        }
        for (const postpad::TSendRec& r : f.rows) {
            sendDate.paramByName(QStringLiteral("SEND_DATE")).setDateTime(packed + 1.0 / 1440);
            sendDate.paramByName(QStringLiteral("RECIVE_DATE")).setDateTime(packed + 2.0 / 1440);
            sendDate.paramByName(QStringLiteral("FILENAME")).setString(r.XmlName);
            sendDate.paramByName(QStringLiteral("SEANS_ID")).setInt64(r.SeansID);
            sendDate.paramByName(QStringLiteral("ERR_COUNT")).setInteger(0);
            sendDate.ExecQuery();
        }
        tr.Commit();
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

// Each size's pair runs side by side, on the same database at the same moment.
BENCHMARK(BM_FormAndStore2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicketQueryPlusBareInsert2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormAndStore2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicketQueryPlusBareInsert2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormAndStore2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicketQueryPlusBareInsert2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormPart_BuildXml2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormPart_CheckWellFormed2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeansList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupedRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendArchiveOf50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZipAndPostOf50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FairFloorOf50)->Unit(benchmark::kMillisecond);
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
