// The per-seance XML document: the seance's tickets not yet reported, written, checked
// and stored; the names stored documents go by, and their unloading to a folder.
#pragma once

#include "send/postpad.h"
#include "send/sendFormat.h"
#include "send/sendRec.h"

#include "common/database.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace postpad {

// A film of a non-stop seance.
struct TDocFilm {
    QString FilmName;
    QString PUNumber;
};

// What the document takes from the seance row.
struct TDocSeance {
    std::int64_t SeansID = 0;
    QString FilmName;        // the film, or the title of a non-stop seance
    QString PUNumber;
    zv::TDateTime SeansDate = 0; // day and start time
    int FilmCount = 0;       // 0 for a plain seance
    std::vector<TDocFilm> NonStop;
};

// One ticket of the seance in no stored document yet.
struct TDocTicket {
    std::int32_t PlaceX = 0; // row
    std::int32_t PlaceY = 0; // place in the row
    QString TypeName;
    double Price = 0;
    double Discount = 0;
    zv::TDateTime SaleDate = 0;
    QString SectionName;

    bool operator==(const TDocTicket&) const = default;
};

struct TRoomCod {
    QString RoomName;
    std::int32_t Cod = 0;
};

// The seance's room name and cinema code (GET_ROOM_COD_OGRN), on the read transaction.
POSTPAD_API TRoomCod ReadRoomCod(zv::TDatabase& db, zv::TTransaction& trRead,
                                 std::int64_t seansId);
// The seance's tickets in inclusion state 0, in the database's order.
POSTPAD_API std::vector<TDocTicket> ReadNewTickets(zv::TDatabase& db, zv::TTransaction& trRead,
                                                   std::int64_t seansId);

// The document's bytes: declaration, root `seans`, `film` elements, one `form` per ticket.
POSTPAD_API QByteArray BuildSeansXml(std::int32_t cod, const QString& roomName,
                                     const TDocSeance& seance,
                                     const std::vector<TDocTicket>& tickets);
// Parses the bytes again, offline and without entities or a DTD: "" when they are
// well-formed, else the parser's reason.
POSTPAD_API QString CheckWellFormed(const QByteArray& xml);

// "zvn_<cod>_<yyyymmdd_hhnnsszzz>.xml".
POSTPAD_API QString XmlFileName(std::int32_t cod, zv::TDateTime created);
// A creation time for a new document of the cinema whose name no earlier document of this
// process took: waits until the clock has passed the last name's millisecond.
POSTPAD_API zv::TDateTime UniqueNameTime(std::int32_t cod, const TClock& clock);
// Forgets the names taken so far (tests start each case afresh).
POSTPAD_API void ForgetNameTimes();

// The outcome of forming one seance; the window shows `message` and lists `row`.
struct TFormResult {
    enum Kind {
        Stored,      // `row` is the new document
        NoChanges,   // error box: "Для сеанса ... нет изменений"
        CheckFailed, // plain box: the parser's reason
        StoreFailed  // plain box: the database's refusal
    };
    Kind kind = Stored;
    QString message;
    TSendRec row;
};

// Forms, checks and stores the document of one seance. Database errors of the two reads
// are raised; the refusals above come back in the result.
POSTPAD_API TFormResult DocForgeOnSeans(zv::TDatabase& db, zv::TTransaction& trRead,
                                        zv::TTransaction& trWrite, std::int32_t cod,
                                        const QString& roomName, const TDocSeance& seance,
                                        const TClock& clock = SystemClock());

// "" when the stored name can serve as a file name (no "/", "\\", "..", control
// characters, not empty), else the message the row is refused with.
POSTPAD_API QString CheckBareName(const QString& xmlName);

// One stored document: its name and bytes (GET_XML), on the read transaction.
struct TStoredXml {
    QString XmlName;
    QByteArray Xml;
};
// Nothing when no document has that identifier.
POSTPAD_API std::optional<TStoredXml> ReadStoredXml(zv::TDatabase& db, zv::TTransaction& trRead,
                                                    std::int32_t sendId);

// Several stored documents in one read, in the order of the identifiers asked for; an
// identifier no document has is left out. With `inTransaction` the read runs in the
// transaction the caller started and leaves it running.
POSTPAD_API std::vector<std::pair<std::int32_t, TStoredXml>>
ReadStoredXmls(zv::TDatabase& db, zv::TTransaction& trRead, const std::vector<std::int32_t>& sendIds,
               bool inTransaction = false);

// Writes the bytes to folder/name (overwriting), after the bare-name check; raises
// std::runtime_error with the operator's message on a refused name or a failed write.
// Returns the full path.
POSTPAD_API QString WriteDocumentFile(const QString& folder, const QString& name,
                                      const QByteArray& bytes);

// Unloads the documents into the folder, in order; `unloaded` is told each one written.
// A refused name or a failed write stops there with std::runtime_error; documents
// written before stay.
POSTPAD_API void UnloadDocuments(zv::TDatabase& db, zv::TTransaction& trRead,
                                 const QString& folder, const std::vector<std::int32_t>& sendIds,
                                 const std::function<void(std::int32_t sendId)>& unloaded = {});

} // namespace postpad
