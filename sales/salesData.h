// What the sales-input window reads for its tree and what its tree handlers decide, with no
// widget: the list readers, the (depth, kind) dispatch, the settings it reads.
#pragma once

#include "common/records.h"
#include "sales/salespad.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace zv {
class TDatabase;
class TTransaction;
} // namespace zv

namespace sales {

// Kinds of tree node (the node record's LevelType).
enum TNodeKind : int { nkHolding = 0, nkCinema = 1, nkRoom = 2, nkDay = 3, nkSeans = 4 };

// What expanding a node loads.
enum class TExpandLoad { None, HoldingOrgs, RoomList, DateList, SeansList, Tickets };
// A holding's branch has depth == kind; a cinema outside any holding starts its own
// branch at depth 0, one level less. Any other pair is ignored.
SALESPAD_API bool IsKnownPair(int depth, int kind);
SALESPAD_API TExpandLoad ExpandLoadFor(int depth, int kind);

// Which node each card shows for a selected node: the ancestor that many levels up (0 the
// node itself), or -1 for an emptied card.
struct TCardPlan {
    int holding = -1;
    int org = -1;
    int room = -1;
    int seans = -1;
    bool operator==(const TCardPlan&) const = default;
};
// An ignored pair gives a plan that empties every card.
SALESPAD_API TCardPlan CardPlanFor(int depth, int kind);

// Runs a read in the read transaction: started before, ended by a rollback afterwards
// (also on error) unless the caller had it open already.
class SALESPAD_API TReadScope {
public:
    explicit TReadScope(zv::TTransaction& tr);
    ~TReadScope();
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    zv::TTransaction& FTr;
    bool FOwn;
};

// The list readers: each row goes to `row` as it comes, so rows read before an error
// have been handed over when the error is raised.
SALESPAD_API void ReadOrgList(zv::TDatabase& db, zv::TTransaction& tr,
                              const std::function<void(zv::TOrgRec&&, int child)>& row);
SALESPAD_API void ReadHoldingOrgs(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t holdingId,
                                  const std::function<void(zv::TOrgRec&&, int child)>& row);
SALESPAD_API void ReadRoomList(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t orgId,
                               const std::function<void(zv::TRoomRec&&, int seanses)>& row);
SALESPAD_API void ReadDateList(zv::TDatabase& db, zv::TTransaction& tr, std::int32_t roomId,
                               const std::function<void(zv::TDateRec&&)>& row);
// The seances of one show day, the films of non-stop ones read at once.
SALESPAD_API void ReadSeansList(zv::TDatabase& db, zv::TTransaction& tr, const zv::TDateRec& day,
                                const std::function<void(zv::TSeansRec&&)>& row);
// The statement ReadSeansList runs for a day (the day's bounds as timestamp literals).
SALESPAD_API QString SeansListSQL(const zv::TDateRec& day);

// Settings the window reads: forms in use ([Blank] Use exactly "true"; missing: false) and
// the returned-tickets filter ([Filter] HideReset).
SALESPAD_API bool UseBlank(const QString& settingsFile);
SALESPAD_API bool ReadHideReset(const QString& settingsFile);

} // namespace sales
