#include "send/sendReply.h"

#include "send/sendRequest.h"
#include "send/xmlSafe.h"

#include <QFile>
#include <cstdint>
#include <optional>

namespace postpad {

namespace {

QString Msg(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Decimal digits with an optional sign, 32 bits; blanks around allowed.
std::optional<std::int32_t> ToInt(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (i == t.size() || t.size() > 12)
        return std::nullopt;
    for (; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    const qlonglong v = t.toLongLong();
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

QString NotInteger(const QString& text)
{
    return Msg("'%1' is not a valid integer value").arg(text);
}

QString Attr(const xmlNode* n, const char* name)
{
    xmlChar* v = xmlGetProp(n, BAD_CAST name);
    const QString s = XmlText(v);
    xmlFree(v);
    return s;
}

bool HasAttr(const xmlNode* n, const char* name)
{
    return xmlHasProp(n, BAD_CAST name) != nullptr;
}

// Blank text and comments between elements carry nothing.
bool Insignificant(const xmlNode* n)
{
    return n->type == XML_COMMENT_NODE ||
           (n->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(n)));
}

const xmlNode* FirstSignificant(const xmlNode* n)
{
    while (n && Insignificant(n))
        n = n->next;
    return n;
}

// The reply's `files` element, or null when the reply holds none as its first node.
TXmlDoc ParseReply(const QByteArray& bytes, const xmlNode*& files, QStringList& errors)
{
    files = nullptr;
    QString reason;
    TXmlDoc doc = ParseXmlBytes(bytes, reason);
    if (!doc) {
        errors << reason;
        return nullptr;
    }
    // Reading an attribute or a text expands the references of declared entities, so a
    // small reply could make us build gigabytes; a reply of ours never declares any.
    if (doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities)) {
        errors << Msg("Ответ сервера объявляет сущности XML (<!ENTITY>): такой ответ не принимается");
        return nullptr;
    }
    const xmlNode* first = doc->children;
    while (first && first->type == XML_DTD_NODE)
        first = first->next;
    if (IsElement(first, "files"))
        files = first;
    return doc;
}

TXmlDoc LoadReply(const QString& replyFile, const xmlNode*& files, QStringList& errors)
{
    files = nullptr;
    QFile f(replyFile);
    if (!f.open(QIODevice::ReadOnly)) {
        errors << Msg("Не удалось открыть ответ сервера %1: %2").arg(replyFile, f.errorString());
        return nullptr;
    }
    if (f.size() > kMaxReplyBytes) {
        errors << Msg("Ответ сервера больше %1 МиБ").arg(kMaxReplyBytes / (1024 * 1024));
        return nullptr;
    }
    return ParseReply(f.readAll(), files, errors);
}

// One `result` that names the row. False when the reading must stop.
bool ApplyResult(TSendRecorder& rec, const xmlNode* result, zv::TDateTime sent,
                 zv::TDateTime received, TSendRec& row, TReplyApplied& out)
{
    const QString name = Attr(result, "filename");
    const QString countText = Attr(result, "errcount");
    const std::optional<std::int32_t> count = ToInt(countText);
    if (!count) {
        out.errors << NotInteger(countText);
        return false;
    }
    if (rec.setSendDate(sent, received, name, row.SeansID, *count, out.errors)) {
        row.SendDate = sent;
        row.XmlResultDate = received;
        row.ErrCount = *count;
        out.matched = true;
    }
    const xmlNode* first = FirstSignificant(result->children);
    if (*count == 0 || !IsElement(first, "error"))
        return true;
    for (const xmlNode* e = first; e; e = e->next) {
        if (!IsElement(e, "error"))
            continue;
        const QString codeText = Attr(e, "code");
        const std::optional<std::int32_t> code = ToInt(codeText);
        if (!code) {
            out.errors << NotInteger(codeText);
            return false;
        }
        xmlChar* text = xmlNodeGetContent(e);
        const QString msg = XmlText(text);
        xmlFree(text);
        rec.insResult(*code, msg, name, row.SendID, out.errors);
    }
    return true;
}

// The reply's `result` elements in order, each with its file name read once, so matching
// the rows costs one pass over the reply, not one per row.
struct TResultNode {
    const xmlNode* node;
    bool named;
    QString name;
};

std::vector<TResultNode> ResultNodes(const xmlNode* files)
{
    std::vector<TResultNode> out;
    for (const xmlNode* n = files->children; n; n = n->next) {
        if (!IsElement(n, "result"))
            continue;
        const bool named = HasAttr(n, "filename");
        out.push_back({n, named, named ? Attr(n, "filename") : QString()});
    }
    return out;
}

TReplyApplied ApplyToRow(TSendRecorder& rec, const std::vector<TResultNode>& results,
                         zv::TDateTime sent, zv::TDateTime received, TSendRec& row)
{
    TReplyApplied out;
    for (const TResultNode& r : results) {
        if (!r.named) {
            if (IsElement(FirstSignificant(r.node->children), "error")) {
                out.showReply = true;
                return out;
            }
            continue;
        }
        if (r.name != row.XmlName)
            continue;
        if (!ApplyResult(rec, r.node, sent, received, row, out))
            return out;
    }
    return out;
}

} // namespace

TSendRecorder::TSendRecorder(zv::TDatabase* db, zv::TTransaction* trWrite, bool shared)
    : FDB(db), FTrWrite(trWrite), FShared(shared)
{
}

TSendRecorder::~TSendRecorder() = default;

zv::TQuery& TSendRecorder::query(std::unique_ptr<zv::TQuery>& q, const char* sql)
{
    if (!q) {
        q = std::make_unique<zv::TQuery>(*FDB, *FTrWrite);
        q->setSQL(QString::fromLatin1(sql));
    }
    return *q;
}

QString TSendRecorder::run(zv::TQuery& q)
{
    if (FShared) {
        q.ExecQuery(); // the caller's transaction: an error rolls all of it back
        return QString();
    }
    try {
        zv::ExecInWriteTransaction(q, *FTrWrite);
    } catch (const zv::TFbError& e) {
        const QString text = zv::OperatorMessage(e);
        return text.isEmpty() ? QStringLiteral("?") : text;
    }
    return QString();
}

bool TSendRecorder::setSendDate(zv::TDateTime sent, zv::TDateTime received, const QString& name,
                                std::int64_t seans, std::int32_t count, QStringList& errors)
{
    if (!FDB)
        return true;
    zv::TQuery& q = query(FSetSendDate, "execute procedure SET_SENDDATE (?SEND_DATE, "
                                        "?RECIVE_DATE, ?FILENAME, ?SEANS_ID, ?ERR_COUNT)");
    q.paramByName(QStringLiteral("SEND_DATE")).setDateTime(sent);
    q.paramByName(QStringLiteral("RECIVE_DATE")).setDateTime(received);
    q.paramByName(QStringLiteral("FILENAME")).setString(name);
    q.paramByName(QStringLiteral("SEANS_ID")).setInt64(seans);
    q.paramByName(QStringLiteral("ERR_COUNT")).setInteger(count);
    const QString e = run(q);
    if (!e.isEmpty())
        errors << Msg("Отправка файла %1 не записана: %2").arg(name, e);
    return e.isEmpty();
}

void TSendRecorder::insResult(std::int32_t code, const QString& msg, const QString& name,
                              std::int32_t sendId, QStringList& errors)
{
    if (!FDB)
        return;
    zv::TQuery& q = query(FInsResult, "EXECUTE PROCEDURE INS_NEW_RESULT (?CODE, ?MSG, ?XMLNAME, ?SEND_ID)");
    q.paramByName(QStringLiteral("CODE")).setInteger(code);
    q.paramByName(QStringLiteral("MSG")).setString(msg);
    q.paramByName(QStringLiteral("XMLNAME")).setString(name);
    q.paramByName(QStringLiteral("SEND_ID")).setInteger(sendId);
    const QString e = run(q);
    if (!e.isEmpty())
        errors << Msg("Ошибка %1 по файлу %2 не записана: %3").arg(QString::number(code), name, e);
}

bool TSendRecorder::setZipDate(std::int32_t sendId, const QString& zipName, zv::TDateTime packed,
                               const QString& xmlName, QStringList& errors)
{
    if (!FDB)
        return true;
    zv::TQuery& q = query(FSetZipDate, "execute procedure SET_ZIPNAME_ZIPDATE (?SEND_ID, ?ZIPNAME, ?ZIP_DATE)");
    q.paramByName(QStringLiteral("SEND_ID")).setInteger(sendId);
    q.paramByName(QStringLiteral("ZIPNAME")).setString(zipName);
    q.paramByName(QStringLiteral("ZIP_DATE")).setDateTime(packed);
    const QString e = run(q);
    if (!e.isEmpty())
        errors << Msg("Архив файла %1 не записан: %2").arg(xmlName, e);
    return e.isEmpty();
}

bool IsReply(const QByteArray& saved)
{
    const xmlNode* files = nullptr;
    QStringList errors;
    const TXmlDoc doc = ParseReply(saved, files, errors);
    return files != nullptr;
}

namespace {
// `files` lives in the caller's document.
std::vector<TReplyApplied> Apply(TSendRecorder& recorder, const xmlNode* files,
                                 const QStringList& errors, zv::TDateTime sendTime,
                                 zv::TDateTime replyTime, std::vector<TSendRec>& rows)
{
    std::vector<TReplyApplied> out(rows.size());
    const std::vector<TResultNode> results = files ? ResultNodes(files) : std::vector<TResultNode>{};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (files)
            out[i] = ApplyToRow(recorder, results, sendTime, replyTime, rows[i]);
        out[i].errors = errors + out[i].errors;
    }
    return out;
}
} // namespace

std::vector<TReplyApplied> ApplyReply(TSendRecorder& recorder, const QString& replyFile,
                                      zv::TDateTime sendTime, zv::TDateTime replyTime,
                                      std::vector<TSendRec>& rows)
{
    const xmlNode* files = nullptr;
    QStringList errors;
    const TXmlDoc doc = LoadReply(replyFile, files, errors);
    return Apply(recorder, files, errors, sendTime, replyTime, rows);
}

std::vector<TReplyApplied> ApplyReplyBytes(TSendRecorder& recorder, const QByteArray& saved,
                                           zv::TDateTime sendTime, zv::TDateTime replyTime,
                                           std::vector<TSendRec>& rows)
{
    const xmlNode* files = nullptr;
    QStringList errors;
    const TXmlDoc doc = ParseReply(saved, files, errors);
    return Apply(recorder, files, errors, sendTime, replyTime, rows);
}

namespace {
TReplyApplied ApplyOne(TSendRecorder& recorder, const QString& replyFile, zv::TDateTime sent,
                       zv::TDateTime received, TSendRec& row)
{
    std::vector<TSendRec> rows{row};
    const TReplyApplied r = ApplyReply(recorder, replyFile, sent, received, rows).front();
    row = rows.front();
    return r;
}
} // namespace

TReplyApplied UpdateSendDate(zv::TDatabase& db, zv::TTransaction& trWrite,
                             const QString& replyFile, zv::TDateTime sendTime,
                             zv::TDateTime replyTime, TSendRec& row)
{
    TSendRecorder recorder(&db, &trWrite);
    return ApplyOne(recorder, replyFile, sendTime, replyTime, row);
}

TReplyApplied UpdateTestSend(const QString& replyFile, zv::TDateTime sendTime,
                             zv::TDateTime replyTime, TSendRec& row)
{
    TSendRecorder recorder(nullptr, nullptr);
    return ApplyOne(recorder, replyFile, sendTime, replyTime, row);
}

QString ReadReplyText(const QString& replyFile)
{
    QFile f(replyFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.read(kMaxReplyBytes));
}

} // namespace postpad
