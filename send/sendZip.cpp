#include "send/sendZip.h"

#include "send/sendReply.h"
#include "send/xmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <zip.h>

namespace postpad {

namespace {

QString Msg(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

std::runtime_error ZipError(const QString& what, const char* detail)
{
    return std::runtime_error(Msg("Ошибка упаковки %1: %2").arg(what, QString::fromUtf8(detail)).toStdString());
}

void OnZipProgress(zip_t*, double done, void* user)
{
    const auto* progress = static_cast<const TZipProgress*>(user);
    if (*progress)
        (*progress)(done);
}

// Removes the files it was given when it goes out of scope.
class TTransit {
public:
    void add(const QString& path) { FFiles << path; }
    ~TTransit()
    {
        for (const QString& f : FFiles)
            QFile::remove(f);
    }

private:
    QStringList FFiles;
};

} // namespace

QString WorkDirOf(const QString& exePath)
{
    return QFileInfo(exePath).absoluteDir().filePath(QStringLiteral("WorkDir"));
}

QString ZipFileName(std::int32_t cod, zv::TDateTime packed)
{
    return QStringLiteral("zvn_%1_%2.zip").arg(cod).arg(FormatFileStamp(packed));
}

TZipped ZipXmlFile(std::int32_t cod, const QString& folder, const QStringList& bareNames,
                   const TClock& clock, const TZipProgress& progress)
{
    TZipped out;
    out.packed = UniqueNameTime(cod, clock);
    out.path = QDir(folder).filePath(ZipFileName(cod, out.packed));
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(out.path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const std::runtime_error err = ZipError(out.path, zip_error_strerror(&e));
        zip_error_fini(&e);
        throw err;
    }
    for (const QString& name : bareNames) {
        const QString path = QDir(folder).filePath(name);
        zip_source_t* src = zip_source_file(za, QFile::encodeName(path).constData(), 0, -1);
        if (!src || zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            const std::runtime_error err = ZipError(path, zip_strerror(za));
            zip_discard(za);
            throw err;
        }
    }
    zip_register_progress_callback_with_state(za, 0.01, OnZipProgress, nullptr,
                                              const_cast<TZipProgress*>(&progress));
    if (zip_close(za) != 0) {
        const std::runtime_error err = ZipError(out.path, zip_strerror(za));
        zip_discard(za);
        QFile::remove(out.path);
        throw err;
    }
    return out;
}

namespace {
void RecordZip(TSendRecorder& recorder, zv::TDateTime packed, const QString& zipName,
               std::vector<TSendRec>& rows, QStringList& errors)
{
    for (TSendRec& row : rows) {
        if (!recorder.setZipDate(row.SendID, zipName, packed, row.XmlName, errors))
            return;
        row.ZipName = zipName;
        row.ZipDate = packed;
    }
}

// The archive and the reply recorded for the rows; the report gets what the reply says.
void Record(TSendRecorder& recorder, bool archive, zv::TDateTime packed, const QString& zipName,
            const QByteArray& saved, zv::TDateTime t1, zv::TDateTime t2,
            std::vector<TSendRec>& rows, TSendReport& report)
{
    if (archive)
        RecordZip(recorder, packed, zipName, rows, report.errors);
    const std::vector<TReplyApplied> applied = ApplyReplyBytes(recorder, saved, t1, t2, rows);
    for (size_t i = 0; i < applied.size(); ++i) {
        if (applied[i].matched)
            report.matched.push_back(i);
        for (const QString& e : applied[i].errors)
            if (!report.errors.contains(e))
                report.errors << e;
        report.showReply = report.showReply || applied[i].showReply;
    }
}
} // namespace

namespace {
void RollbackQuietly(zv::TTransaction& tr)
{
    try {
        if (tr.active())
            tr.Rollback();
    } catch (...) {
    }
}
} // namespace

void SetZipDate(zv::TDatabase& db, zv::TTransaction& trWrite, zv::TDateTime packed,
                const QString& zipName, int test, std::vector<TSendRec>& rows, QStringList& errors)
{
    TSendRecorder recorder(test == 0 ? &db : nullptr, &trWrite);
    RecordZip(recorder, packed, zipName, rows, errors);
}

TSendReport SendDocuments(const TSendContext& ctx, const TSendAccount& account,
                          std::vector<TSendRec>& rows, int test)
{
    TSendReport report;
    if (rows.empty()) {
        report.error = Msg("Нет отмеченныйх файлов для отправки");
        return report;
    }
    if (!QFileInfo(ctx.workDir).isDir()) {
        report.error = Msg("Не найден рабочий каталог %1").arg(ctx.workDir);
        return report;
    }
    report.archive = rows.size() > 1;
    // A real send reads the documents, and records the reply, in one write transaction:
    // every transaction costs the database a synchronous write or two.
    const bool real = test == 0;
    struct TWriteScope {
        zv::TTransaction* tr;
        ~TWriteScope()
        {
            if (tr)
                RollbackQuietly(*tr);
        }
    } scope{real ? ctx.trWrite : nullptr};
    TTransit transit;
    transit.add(QDir(ctx.workDir).filePath(QString::fromLatin1(kReplyFileName)));
    QString posted;
    zv::TDateTime packed = 0;
    try {
        std::vector<std::int32_t> ids;
        for (const TSendRec& row : rows)
            ids.push_back(row.SendID);
        if (real)
            ctx.trWrite->StartTransaction();
        const auto docs = ReadStoredXmls(*ctx.db, real ? *ctx.trWrite : *ctx.trRead, ids, real);
        QStringList names;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i >= docs.size() || docs[i].first != rows[i].SendID)
                throw std::runtime_error(Msg("XML-файл %1 не найден").arg(rows[i].XmlName).toStdString());
            const TStoredXml& doc = docs[i].second;
            const QString refusal = CheckBareName(doc.XmlName);
            if (!refusal.isEmpty())
                throw std::runtime_error(refusal.toStdString());
            transit.add(QDir(ctx.workDir).filePath(doc.XmlName));
            WriteDocumentFile(ctx.workDir, doc.XmlName, doc.Xml);
            names << doc.XmlName;
        }
        if (report.archive) {
            const TZipped zipped = ZipXmlFile(account.Cod, ctx.workDir, names, ctx.clock, ctx.progress);
            transit.add(zipped.path);
            posted = zipped.path;
            packed = zipped.packed;
        } else {
            posted = QDir(ctx.workDir).filePath(names.front());
        }
    } catch (const zv::TFbError& e) {
        report.error = zv::OperatorMessage(e);
        return report;
    } catch (const std::exception& e) {
        report.error = QString::fromUtf8(e.what());
        return report;
    }

    const zv::TDateTime t1 = ctx.clock();
    const TSendOutcome out =
        SendXmlFile(ctx.settingsFile, account.Mail, account.Password, posted, test, ctx.options);
    const zv::TDateTime t2 = ctx.clock();
    if (!out.ok) {
        report.error = out.error;
        return report;
    }
    report.sent = true;
    report.replyText = out.replyText;
    report.replyFileText = QString::fromUtf8(out.saved);

    // The archive is recorded only once the server has taken it. All of a real send's
    // bookkeeping goes into one transaction; should the database refuse any of it, that is
    // rolled back and each statement is tried in a transaction of its own, so the refusal is
    // reported and the rest still recorded.
    const QString zipName = QFileInfo(posted).fileName();
    if (!real) {
        TSendRecorder recorder(nullptr, nullptr);
        Record(recorder, report.archive, packed, zipName, out.saved, t1, t2, rows, report);
        return report;
    }
    std::vector<TSendRec> shared = rows;
    TSendReport sharedReport = report;
    try {
        ctx.trWrite->StartTransaction();
        TSendRecorder recorder(ctx.db, ctx.trWrite, true);
        Record(recorder, report.archive, packed, zipName, out.saved, t1, t2, shared, sharedReport);
        ctx.trWrite->Commit();
        rows = shared;
        report = sharedReport;
    } catch (const zv::TFbError&) {
        RollbackQuietly(*ctx.trWrite);
        TSendRecorder recorder(ctx.db, ctx.trWrite);
        Record(recorder, report.archive, packed, zipName, out.saved, t1, t2, rows, report);
    }
    return report;
}

} // namespace postpad
