// What the structure dialogs and actions write to the database, and the dialogs' checks, with
// no widget: the dialogs and the data module call these and show the outcome.
#pragma once

#include "common/database.h"
#include "common/records.h"
#include "sales/salespad.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace sales {

// ---- checks ----

// The first check of a dialog that failed: its message and the control (object name) that
// gets the focus; for a grid also the cell at fault.
struct TCheckFailure {
    QString message;
    QString control;
    int row = -1;
    int column = -1;
};
using TCheckResult = std::optional<TCheckFailure>;

// The integer conversion of typed codes: blanks before the number, a sign, decimal digits,
// nothing after them, within 32 bits.
SALESPAD_API bool TextToInt32(const QString& text, std::int32_t& value);

// The values of a holding or a cinema as typed: full texts, which go to the database whole.
struct TOrgValues {
    QString OGRN;
    std::int32_t Cod = 0;
    QString Mail;
    QString Password;
    QString OrgName;
    QString Address;
    std::int32_t ParentID = -1; // cinemas only: -1 no holding
};

// The texts of the six edits of THolding and TOrg.
struct TOrgEdits {
    QString OGRN;     // edtOGRN
    QString RegCode;  // edtRegCode
    QString EMail;    // edtEMail
    QString Password; // edtPassword
    QString OrgName;  // edtOrgName
    QString OrgAddr;  // edtOrgAddr
};

// THolding's Ok. Every check that passes stores its value in `values` before the next runs,
// so a failure keeps what was taken before it.
SALESPAD_API TCheckResult CheckHolding(const TOrgEdits& edits, TOrgValues& values);

// TOrg's Ok: `chosenHolding` is the ORG_ID of the item chosen in cmbHolding, or none.
struct TOrgChoice {
    bool editMode = false;
    bool incHolding = false; // chkIncHolding ticked
    std::optional<std::int32_t> chosenHolding;
};
SALESPAD_API TCheckResult CheckOrg(const TOrgEdits& edits, const TOrgChoice& choice,
                                   TOrgValues& values);

// THList's Ok: the ORG_ID of the first ticked holding, none when nothing is ticked.
SALESPAD_API TCheckResult CheckHoldingChoice(std::optional<std::int32_t> ticked,
                                             std::int32_t& holding);

// The values of a room as typed.
struct TRoomValues {
    QString RoomName;
    std::int16_t LineX = 0;
    std::int16_t LineY = 0;
};
SALESPAD_API TCheckResult CheckRoom(const QString& roomName, int lineX, int lineY,
                                    TRoomValues& values);

// What the new-seance dialog hands over after Ok.
struct TNewSeansValues {
    zv::TDateTime SeansDate = 0;
    std::int32_t SeansKind = 0; // 0 ordinary, 1 non-stop
    QString FilmName;           // film name, or the non-stop seance's title
    QString UDNumber;
    QString ListFilms;          // non-stop: the films' names joined by kFilmDelim
    QString ListUDs;            // non-stop: their certificate numbers, in the same order
};

// The delimiter of the film lists; the database splits them at it.
inline const QString kFilmDelim = QStringLiteral("#");

struct TNewSeansInput {
    int kind = 0; // the radio group's item index
    QString filmName; // edtFilmName
    QString puNumber; // edtPUNumber
    zv::TDateTime seansDate = 0; // the picker
    std::vector<zv::TNonStopRec> films; // the film grid, first to last
};
// TNewSeans's Ok. A film whose name or certificate holds the delimiter is refused, with the
// grid's cell at fault: the lists would split it into two films.
SALESPAD_API TCheckResult CheckNewSeans(const TNewSeansInput& input, TNewSeansValues& values);

// ---- the records the tree keeps: single-byte copies cut to their fields ----

// A new organisation's record.
SALESPAD_API zv::TOrgRec OrgRecOf(std::int32_t orgId, const TOrgValues& values,
                                  const QString& orgType, std::int32_t parent);
// An edit: the six values; identifier, type and holding stay.
SALESPAD_API void WriteOrgValues(zv::TOrgRec& rec, const TOrgValues& values);
// A room's record, new or edited; places are rows times places per row.
SALESPAD_API zv::TRoomRec RoomRecOf(std::int32_t roomId, const TRoomValues& values);

// ---- what an edit starts from ----

// The stored values of an organisation and of a room, texts in full (the records keep cut
// copies, and an edit started from them would cut the stored texts); none when the row is gone.
SALESPAD_API std::optional<TOrgValues> ReadOrgValues(zv::TDatabase& db, zv::TTransaction& trRead,
                                                     std::int32_t orgId);
SALESPAD_API std::optional<TRoomValues> ReadRoomValues(zv::TDatabase& db,
                                                       zv::TTransaction& trRead,
                                                       std::int32_t roomId);

// ---- changes (each one statement in the write transaction; a database error has been
// rolled back when it is raised) ----

// INS_NEW_ORG: a holding ("h", parent -1) or a cinema ("k", the values' parent); the new ORGID.
SALESPAD_API std::int32_t InsertOrg(zv::TDatabase& db, zv::TTransaction& trWrite,
                                    const TOrgValues& values, const QString& orgType,
                                    std::int32_t parent);
// UPDATE_ORG: the six values; type and holding stay.
SALESPAD_API void UpdateOrg(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId,
                            const TOrgValues& values);
// Deletes an organisation; the database removes what lies below it.
SALESPAD_API void DeleteOrg(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t orgId);

struct THoldingItem {
    std::int32_t OrgID = 0;
    QString OrgName;
};
// GET_HOLDING_LIST, in the order it comes.
SALESPAD_API std::vector<THoldingItem> ReadHoldingList(zv::TDatabase& db,
                                                       zv::TTransaction& trRead);

SALESPAD_API void IncludeToHolding(zv::TDatabase& db, zv::TTransaction& trWrite,
                                   std::int32_t orgId, std::int32_t holdingId);
SALESPAD_API void ExcludeFromHolding(zv::TDatabase& db, zv::TTransaction& trWrite,
                                     std::int32_t orgId);

// INS_NEW_ROOM: the new ROOM_ID.
SALESPAD_API std::int32_t InsertRoom(zv::TDatabase& db, zv::TTransaction& trWrite,
                                     std::int32_t orgId, const TRoomValues& values);
SALESPAD_API void UpdateRoom(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t roomId,
                             const TRoomValues& values, std::int32_t orgId);
SALESPAD_API void DeleteRoom(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t roomId);

// INS_NEW_SEANS: the new SEANS_ID. The lists go only with a non-stop seance.
SALESPAD_API std::int64_t InsertSeans(zv::TDatabase& db, zv::TTransaction& trWrite,
                                      std::int32_t roomId, const TNewSeansValues& values);
SALESPAD_API void DeleteSeans(zv::TDatabase& db, zv::TTransaction& trWrite,
                              std::int64_t seansId);
// Deletes every seance of a room on the calendar day of `day`.
SALESPAD_API void DeleteSeansesPerDay(zv::TDatabase& db, zv::TTransaction& trWrite,
                                      std::int32_t roomId, zv::TDateTime day);

// The bounds of a day as timestamp literals: "dd.mm.yyyy 00:00:00.000" and
// "dd.mm.yyyy 23:59:59.999".
SALESPAD_API QString DayStart(zv::TDateTime day);
SALESPAD_API QString DayEnd(zv::TDateTime day);

} // namespace sales
