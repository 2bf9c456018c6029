// What the XML window reads from and writes to the database: the tree's levels, the seance
// and document lists of a tree node, the filter keys, the deletion of an unsent document.
// No widget here: the window and its data module call these and show the outcome.
#pragma once

#include "common/records.h"
#include "send/postpad.h"
#include "send/sendRec.h"
#include "send/xmlDocument.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace zv {
class TDatabase;
class TTransaction;
} // namespace zv

namespace postpad {

using zv::TDateRec;
using zv::TNonStopRec;
using zv::TOrgRec;
using zv::TRoomRec;
using zv::TSeansRec;

// ---- the tree ----

// The data of one tree node. Level is the depth, LevelType the kind: 0 holding, 1 cinema,
// 2 room, 3 show day. The node owns its record.
struct TTreeRec {
    std::int32_t Level = 0;
    std::int32_t LevelType = 0;
    QString LevelName; // kept whole, not cut to a record field's length
    std::variant<std::monostate, TOrgRec, TRoomRec, TDateRec> LevelData;

    const TOrgRec* org() const { return std::get_if<TOrgRec>(&LevelData); }
    const TRoomRec* room() const { return std::get_if<TRoomRec>(&LevelData); }
    const TDateRec* date() const { return std::get_if<TDateRec>(&LevelData); }
};

// The seven (Level, LevelType) pairs the tree holds; any other pair is None.
enum class TNodeKind {
    None,
    Holding,       // (0, 0)
    FreeCinema,    // (0, 1) cinema in no holding
    HoldingCinema, // (1, 1)
    FreeRoom,      // (1, 2) room of a cinema in no holding
    HoldingRoom,   // (2, 2)
    FreeDay,       // (2, 3) show day of a room of a cinema in no holding
    HoldingDay     // (3, 3)
};
POSTPAD_API TNodeKind KindOf(std::int32_t level, std::int32_t levelType);

// One node a tree loader makes: its data, whether it gets an expand button, and the
// identifier a SelectID is compared with.
struct TTreeRow {
    TTreeRec rec;
    bool hasChildren = false;
    std::int32_t id = 0;
};
using TTreeSink = std::function<void(TTreeRow&&)>;

// The root level: holdings (ORG_TYPE "h") and cinemas in no holding.
POSTPAD_API void ReadOrgList(zv::TDatabase& db, zv::TTransaction& trRead, const TTreeSink& sink);
// The cinemas of a holding, at `level`; every row is a cinema whatever its type.
POSTPAD_API void ReadHoldingOrgs(zv::TDatabase& db, zv::TTransaction& trRead, std::int32_t level,
                                 std::int32_t holdingID, const TTreeSink& sink);
POSTPAD_API void ReadRoomList(zv::TDatabase& db, zv::TTransaction& trRead, std::int32_t level,
                              std::int32_t orgID, const TTreeSink& sink);
POSTPAD_API void ReadDateList(zv::TDatabase& db, zv::TTransaction& trRead, std::int32_t level,
                              std::int32_t roomID, const TTreeSink& sink);

// ---- the lists of a node ----

// What a node's lists are read for: 1 argument (holding), 2 (holding or -1, cinema),
// 3 (and room) or 5 (and the day's first and last moment).
struct TListScope {
    int argCount = 0; // 0: no lists for this node
    std::int32_t HoldingID = -1;
    std::int32_t OrgID = 0;
    std::int32_t RoomID = 0;
    double DateFrom = 0; // the day; written with 00:00:00.000
    double DateTo = 0;   // the day; written with 23:59:59.999
};
// The scope of a node from the node and its ancestors: chain[0] the node, chain[1] its
// parent, and so on up to the root. A pair outside the seven gives no scope.
POSTPAD_API TListScope ScopeOfNode(const std::vector<const TTreeRec*>& chain);
// The argument list of a scope: "(%d)", "(%d, %d)", "(%d, %d, %d)" or
// "(%d, %d, %d, timestamp'%s', timestamp'%s')".
POSTPAD_API QString ScopeArgs(const TListScope& scope);

enum class TXmlFilter { All, Send, NotSend };
POSTPAD_API QString SeansListSQL(const TListScope& scope);
POSTPAD_API QString XmlListSQL(TXmlFilter filter, const TListScope& scope);

using TSeansSink = std::function<void(TSeansRec&&)>;
using TSendSink = std::function<void(TSendRec&&)>;
// Each row goes to the sink as it is read, so rows read before an error stay.
POSTPAD_API void ReadSeansList(zv::TDatabase& db, zv::TTransaction& trRead, const QString& sql,
                               const TSeansSink& sink);
POSTPAD_API void ReadXmlList(zv::TDatabase& db, zv::TTransaction& trRead, const QString& sql,
                             const TSendSink& sink);

// ---- the filter ----

// The keys of section Filter; each counts only when it reads exactly "true".
struct TFilterKeys {
    bool All = false;
    bool Send = false;
    bool NotSend = false;
};
POSTPAD_API TFilterKeys ReadFilterKeys(const QString& settingsFile);
// Writes All, Send and NotSend, "true" for the filter and "false" for the others, in one
// write: a file that refuses it keeps the keys it had, and the refusal is raised.
POSTPAD_API void WriteFilterKeys(const QString& settingsFile, TXmlFilter filter);

// ---- documents ----

// What the document of a seance takes from its seance row.
POSTPAD_API TDocSeance DocSeanceOf(const TSeansRec& seans);

// Deletes a document that was never sent (own committed transaction; an error has been
// rolled back when it is raised).
POSTPAD_API void DeleteNotSendXml(zv::TDatabase& db, zv::TTransaction& trWrite, std::int32_t sendID,
                                  std::int64_t seansID);

} // namespace postpad
