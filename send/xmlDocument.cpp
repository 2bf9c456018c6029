#include "send/xmlDocument.h"

#include "send/xmlSafe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace postpad {

namespace {

const char* const kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// Attributes and texts go in raw: the serialiser escapes what XML requires.
void AddAttr(xmlNode* node, const char* name, const QByteArray& utf8)
{
    xmlNewProp(node, BAD_CAST name, BAD_CAST utf8.constData());
}

void AddAttr(xmlNode* node, const char* name, const QString& value)
{
    AddAttr(node, name, value.toUtf8());
}

// The UTF-8 of the values a document repeats on many tickets (names, amounts), each
// converted once per document.
template <class Key> class TUtf8Cache {
public:
    template <class Make> const QByteArray& get(const Key& key, Make&& make)
    {
        auto it = FTexts.find(key);
        if (it == FTexts.end())
            it = FTexts.emplace(key, make().toUtf8()).first;
        return it->second;
    }

private:
    std::map<Key, QByteArray> FTexts;
};

void AddFilm(xmlDoc* doc, xmlNode* root, const QString& title, const QString& pu)
{
    xmlNode* film = xmlNewDocNode(doc, nullptr, BAD_CAST "film", nullptr);
    xmlAddChild(root, film);
    xmlAddChild(film, xmlNewDocText(doc, BAD_CAST title.toUtf8().constData()));
    AddAttr(film, "pu_number", pu);
}

std::runtime_error Refusal(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

} // namespace

TXmlDoc ParseXmlBytes(const QByteArray& bytes, QString& error)
{
    error.clear();
    xmlParserCtxt* ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error = QStringLiteral("out of memory");
        return nullptr;
    }
    // No DTD loading, no entity substitution, no network; errors kept, not printed.
    // Both the documents and the saved replies are UTF-8 whatever they declare.
    TXmlDoc doc(xmlCtxtReadMemory(ctxt, bytes.constData(), static_cast<int>(bytes.size()),
                                  nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        error = e && e->message ? QString::fromUtf8(e->message).trimmed()
                                : QStringLiteral("not well-formed");
        doc.reset();
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

TRoomCod ReadRoomCod(zv::TDatabase& db, zv::TTransaction& trRead, std::int64_t seansId)
{
    TRoomCod r;
    zv::TQuery q(db, trRead);
    q.setSQL(QStringLiteral("select RoomName, COD, OGRN from GET_ROOM_COD_OGRN where SEANSID = %1")
                 .arg(seansId));
    WithRead(trRead, [&] {
        q.ExecQuery();
        if (!q.eof()) {
            r.RoomName = q.fieldByName(QStringLiteral("ROOMNAME")).asString();
            r.Cod = q.fieldByName(QStringLiteral("COD")).asInteger();
        }
        q.close();
    });
    return r;
}

namespace {

// What a stored document must hold of a sale it took: the sale and the values the document
// shows of it (its type and section by identifier).
struct TTakenSale {
    std::int64_t SaleID = 0;
    std::int32_t PlaceX = 0, PlaceY = 0, TypeID = 0, SectionID = 0;
    double Price = 0, Discount = 0;
    zv::TDateTime SaleDate = 0;

    bool operator==(const TTakenSale&) const = default;
};

bool BySale(const TTakenSale& a, const TTakenSale& b)
{
    return a.SaleID < b.SaleID;
}

// The document's ticket rows of the seance's sales in no document yet, in the document's
// order; with `taken`, also what the check after storing compares, ordered by sale.
std::vector<TDocTicket> readNewTickets(zv::TDatabase& db, zv::TTransaction& tr, std::int64_t seansId,
                                       std::vector<TTakenSale>* taken)
{
    std::vector<TDocTicket> out;
    zv::TQuery q(db, tr);
    // The view returns a seance's sales by row, place, time of sale and identifier. The
    // document's columns come first; the last three are what the check after storing needs.
    q.setSQL(QStringLiteral("select PLACEX, PLACEY, TYPENAME, PRICE, DISCOUNT, SALEDATE, BLANK_SERIA, "
                            "BLANK_NUMBER, SECTION_NAME, SALEID, TYPEID, SECTION_ID "
                            "from GET_ALL_TICKET_ON_SEANS where SEANSID = %1 and incltoxml = 0")
                 .arg(seansId));
    q.ExecQuery();
    for (; !q.eof(); q.next()) {
        TDocTicket t;
        t.PlaceX = q.field(0).asInteger();
        t.PlaceY = q.field(1).asInteger();
        t.TypeName = q.field(2).asString();
        t.Price = q.field(3).asDouble();
        t.Discount = q.field(4).asDouble();
        t.SaleDate = q.field(5).asDateTime();
        t.SectionName = q.field(8).asString();
        if (taken)
            taken->push_back(TTakenSale{q.field(9).asInt64(), t.PlaceX, t.PlaceY, q.field(10).asInteger(),
                                        q.field(11).asInteger(), t.Price, t.Discount, t.SaleDate});
        out.push_back(std::move(t));
    }
    q.close();
    if (taken)
        std::sort(taken->begin(), taken->end(), BySale);
    return out;
}

// The sales the document holds now, as the read above gives them, ordered by sale; found
// through the document, so the check costs the document's own sales only.
std::vector<TTakenSale> readTakenSales(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t sendId)
{
    std::vector<TTakenSale> out;
    zv::TQuery q(db, tr);
    q.setSQL(QStringLiteral("select SALE_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, "
                            "cast(PRICE as double precision), cast(DISCOUNT as double precision), "
                            "SALE_DATE from SELE_TICKETS where SEND_ID = %1")
                 .arg(sendId));
    q.ExecQuery();
    for (; !q.eof(); q.next())
        out.push_back(TTakenSale{q.field(0).asInt64(), q.field(1).asInteger(), q.field(2).asInteger(),
                                 q.field(3).asInteger(), q.field(4).asInteger(), q.field(5).asDouble(),
                                 q.field(6).asDouble(), q.field(7).asDateTime()});
    q.close();
    std::sort(out.begin(), out.end(), BySale);
    return out;
}

} // namespace

std::vector<TDocTicket> ReadNewTickets(zv::TDatabase& db, zv::TTransaction& trRead,
                                       std::int64_t seansId)
{
    std::vector<TDocTicket> out;
    WithRead(trRead, [&] { out = readNewTickets(db, trRead, seansId, nullptr); });
    return out;
}

QByteArray BuildSeansXml(std::int32_t cod, const QString& roomName, const TDocSeance& seance,
                         const std::vector<TDocTicket>& tickets)
{
    TXmlDoc doc(xmlNewDoc(BAD_CAST "1.0"));
    if (!doc)
        throw std::bad_alloc();
    xmlNode* root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "seans", nullptr);
    xmlDocSetRootElement(doc.get(), root);

    // Attributes in their fixed order; the two xsi ones go last, as plain attributes, so
    // the serialiser keeps that order.
    AddAttr(root, "seans_date", FormatMinutes(seance.SeansDate));
    if (seance.FilmCount > 0)
        AddAttr(root, "seans_title", seance.FilmName);
    AddAttr(root, "org_id", QString::number(cod));
    AddAttr(root, "showroom", roomName);
    AddAttr(root, "xsi:noNamespaceSchemaLocation", QStringLiteral("zvn-2-7.xsd"));
    AddAttr(root, "xmlns:xsi", QString::fromLatin1(kSchemaInstance));

    if (seance.FilmCount == 0)
        AddFilm(doc.get(), root, seance.FilmName, seance.PUNumber);
    else
        for (const TDocFilm& f : seance.NonStop)
            AddFilm(doc.get(), root, f.FilmName, f.PUNumber);

    static const QString kNoSection = QString::fromUtf8("нет");
    const QString decimalPoint = UserLocale().decimalPoint();
    const QByteArray timeSeparator = TimeSeparator().toUtf8();
    TUtf8Cache<QString> names;
    TUtf8Cache<double> amounts;
    const auto amount = [&](double v) -> const QByteArray& {
        return amounts.get(v, [&] { return FormatAmount(v, decimalPoint); });
    };
    const auto name = [&](const QString& n) -> const QByteArray& { return names.get(n, [&] { return n; }); };
    char saleDate[64];
    for (const TDocTicket& t : tickets) {
        xmlNode* form = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "form", nullptr);
        xmlAddChild(root, form);
        // The place in the row goes to place_x, the row to place_y.
        AddAttr(form, "place_x", QByteArray::number(t.PlaceY));
        AddAttr(form, "place_y", QByteArray::number(t.PlaceX));
        if (t.SectionName != kNoSection)
            AddAttr(form, "section", name(t.SectionName));
        AddAttr(form, "price", amount(t.Price));
        AddAttr(form, "discount", amount(t.Discount));
        AddAttr(form, "ticket_type", name(t.TypeName));
        // As FormatSeconds writes it.
        const TDateParts p = DateParts(t.SaleDate);
        std::snprintf(saleDate, sizeof saleDate, "%04d%02d%02d %02d%s%02d%s%02d", p.y, p.mo, p.d, p.h,
                      timeSeparator.constData(), p.mi, timeSeparator.constData(), p.s);
        xmlNewProp(form, BAD_CAST "sale_date", BAD_CAST saleDate);
    }

    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &mem, &size, "UTF-8");
    if (!mem)
        throw std::bad_alloc();
    QByteArray bytes(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return bytes;
}

QString CheckWellFormed(const QByteArray& xml)
{
    QString error;
    ParseXmlBytes(xml, error);
    return error;
}

QString XmlFileName(std::int32_t cod, zv::TDateTime created)
{
    return QStringLiteral("zvn_%1_%2.xml").arg(cod).arg(FormatFileStamp(created));
}

namespace {
std::mutex nameLock;
std::map<std::int32_t, std::int64_t> lastNameMs;
} // namespace

zv::TDateTime UniqueNameTime(std::int32_t cod, const TClock& clock)
{
    const auto toMs = [](zv::TDateTime t) { return std::llround(t * 86400000.0); };
    std::lock_guard guard(nameLock);
    zv::TDateTime t = clock();
    const auto it = lastNameMs.find(cod);
    if (it != lastNameMs.end()) {
        // Normally the clock passes the last millisecond at once; a clock set back would
        // keep us waiting, so after a short while the name takes the next millisecond.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (toMs(t) <= it->second) {
            if (std::chrono::steady_clock::now() > giveUp) {
                t = (it->second + 1) / 86400000.0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            t = clock();
        }
    }
    lastNameMs[cod] = toMs(t);
    return t;
}

void ForgetNameTimes()
{
    std::lock_guard guard(nameLock);
    lastNameMs.clear();
}

TFormResult DocForgeOnSeans(zv::TDatabase& db, zv::TTransaction& trRead,
                            zv::TTransaction& trWrite, std::int32_t cod,
                            const QString& roomName, const TDocSeance& seance,
                            const TClock& clock)
{
    TFormResult r;
    // Another workstation may add, change or delete a sale of the seance between the read
    // and the store; the store then takes other sales than the document holds. Such a
    // store is undone and the document formed again from what is there now.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<TTakenSale> taken;
        std::vector<TDocTicket> tickets;
        WithRead(trRead, [&] { tickets = readNewTickets(db, trRead, seance.SeansID, &taken); });
        if (tickets.empty()) {
            r.kind = TFormResult::NoChanges;
            r.message = QString::fromUtf8("Для сеанса ") + FormatMinutes(seance.SeansDate) +
                        QString::fromUtf8(" нет изменений");
            return r;
        }
        QByteArray bytes;
        try {
            bytes = BuildSeansXml(cod, roomName, seance, tickets);
        } catch (const std::bad_alloc&) {
            r.kind = TFormResult::StoreFailed;
            r.message = QStringLiteral("Out of memory");
            return r;
        }
        // The bytes are parsed again while the database stores them; nothing is committed
        // before the parse has passed them, and a refused parse is reported before anything
        // the database said.
        std::future<QString> parse = std::async(std::launch::async, [bytes] { return CheckWellFormed(bytes); });
        QString reason;
        const auto checkFailed = [&] {
            r.kind = TFormResult::CheckFailed;
            r.message = reason;
            return r;
        };

        const zv::TDateTime created = UniqueNameTime(cod, clock);
        const QString name = XmlFileName(cod, created);
        zv::TQuery q(db, trWrite);
        q.setSQL(QStringLiteral("execute procedure INS_NEW_XML (?SEANSID, ?XML_DATE, ?XMLNAME, ?XML)"));
        q.paramByName(QStringLiteral("SEANSID")).setInt64(seance.SeansID);
        q.paramByName(QStringLiteral("XML_DATE")).setDateTime(created);
        q.paramByName(QStringLiteral("XMLNAME")).setString(name);
        q.paramByName(QStringLiteral("XML")).setBlob(bytes);
        bool matches = false;
        trWrite.StartTransaction();
        try {
            q.ExecQuery();
            const std::int32_t sendId = q.fieldByName(QStringLiteral("SENDID")).asInteger();
            matches = readTakenSales(db, trWrite, sendId) == taken;
            reason = parse.get();
            if (matches && reason.isEmpty())
                trWrite.Commit();
            else
                trWrite.Rollback();
        } catch (const zv::TFbError& e) {
            if (trWrite.active()) {
                try {
                    trWrite.Rollback();
                } catch (...) {
                }
            }
            if (parse.valid())
                reason = parse.get();
            if (!reason.isEmpty())
                return checkFailed();
            r.kind = TFormResult::StoreFailed;
            r.message = zv::OperatorMessage(e);
            return r;
        }
        if (!reason.isEmpty())
            return checkFailed();
        if (!matches)
            continue;
        r.kind = TFormResult::Stored;
        r.row.SendID = q.fieldByName(QStringLiteral("SENDID")).asInteger();
        r.row.XmlName = name;
        r.row.XmlDate = created;
        r.row.SeansID = seance.SeansID;
        return r;
    }
    r.kind = TFormResult::StoreFailed;
    r.message = QString::fromUtf8("Продажи сеанса %1 менялись во время формирования XML-файла; "
                                  "сформируйте его еще раз")
                    .arg(FormatMinutes(seance.SeansDate));
    return r;
}

QString CheckBareName(const QString& xmlName)
{
    bool ok = !xmlName.isEmpty() && xmlName != QLatin1String(".") &&
              !xmlName.contains(QLatin1Char('/')) && !xmlName.contains(QLatin1Char('\\')) &&
              !xmlName.contains(QLatin1String(".."));
    QString shown;
    for (const QChar c : xmlName) {
        const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
        if (control)
            ok = false;
        shown += control ? QLatin1Char('?') : c;
    }
    if (ok)
        return QString();
    return QString::fromUtf8("Недопустимое имя XML-файла \"%1\": имя файла не может быть пустым, "
                             "содержать \"/\", \"\\\", \"..\" или управляющие символы")
        .arg(shown);
}

std::optional<TStoredXml> ReadStoredXml(zv::TDatabase& db, zv::TTransaction& trRead,
                                        std::int32_t sendId)
{
    std::optional<TStoredXml> out;
    zv::TQuery q(db, trRead);
    q.setSQL(QStringLiteral("select XMLNAME, XMLBLOB from GET_XML where SEND_ID = %1").arg(sendId));
    WithRead(trRead, [&] {
        q.ExecQuery();
        if (!q.eof())
            out = TStoredXml{q.fieldByName(QStringLiteral("XMLNAME")).asString(),
                             q.fieldByName(QStringLiteral("XMLBLOB")).asBlob()};
        q.close();
    });
    return out;
}

std::vector<std::pair<std::int32_t, TStoredXml>>
ReadStoredXmls(zv::TDatabase& db, zv::TTransaction& trRead, const std::vector<std::int32_t>& sendIds,
               bool inTransaction)
{
    std::map<std::int32_t, TStoredXml> found;
    constexpr size_t kChunk = 200; // well inside the engine's limit on an "in" list
    zv::TQuery q(db, trRead);
    const auto read = [&] {
        for (size_t from = 0; from < sendIds.size(); from += kChunk) {
            QStringList ids;
            for (size_t i = from; i < std::min(sendIds.size(), from + kChunk); ++i)
                ids << QString::number(sendIds[i]);
            q.setSQL(QStringLiteral("select SEND_ID, XMLNAME, XMLBLOB from GET_XML where SEND_ID in (%1)")
                         .arg(ids.join(QLatin1Char(','))));
            q.ExecQuery();
            for (; !q.eof(); q.next())
                found[q.fieldByName(QStringLiteral("SEND_ID")).asInteger()] =
                    TStoredXml{q.fieldByName(QStringLiteral("XMLNAME")).asString(),
                               q.fieldByName(QStringLiteral("XMLBLOB")).asBlob()};
            q.close();
        }
    };
    if (inTransaction)
        read();
    else
        WithRead(trRead, read);
    std::vector<std::pair<std::int32_t, TStoredXml>> out;
    for (const std::int32_t id : sendIds)
        if (const auto it = found.find(id); it != found.end())
            out.emplace_back(id, it->second);
    return out;
}

QString WriteDocumentFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString refusal = CheckBareName(name);
    if (!refusal.isEmpty())
        throw Refusal(refusal);
    const QString path = QDir(folder).filePath(name);
    // A link placed in the folder would carry the write elsewhere.
    if (QFileInfo(path).isSymLink())
        throw Refusal(QString::fromUtf8("Файл %1 является ссылкой, запись в него запрещена").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush())
        throw Refusal(QString::fromUtf8("Не удалось записать файл %1: %2").arg(path, f.errorString()));
    f.close();
    return path;
}

void UnloadDocuments(zv::TDatabase& db, zv::TTransaction& trRead, const QString& folder,
                     const std::vector<std::int32_t>& sendIds,
                     const std::function<void(std::int32_t)>& unloaded)
{
    for (const std::int32_t id : sendIds) {
        const std::optional<TStoredXml> doc = ReadStoredXml(db, trRead, id);
        if (!doc)
            continue; // deleted meanwhile: nothing to unload
        WriteDocumentFile(folder, doc->XmlName, doc->Xml);
        if (unloaded)
            unloaded(id);
    }
}

} // namespace postpad
