// Which node of the organisation tree a structure action works on, decided from the selected
// node's depth and kind alone (a cinema inside a holding lies one level deeper than a cinema
// at the root). No widget here: the data module walks up its tree to the depth returned.
#pragma once

#include "sales/salespad.h"

#include <QString>

namespace sales {

// Kinds (the node record's LevelType): 0 holding, 1 cinema, 2 room, 3 show day, 4 seance.
// Where a node lies: the depths of its holding, cinema, room and day (itself or ancestors),
// -1 where there is none. `valid` is false for a (depth, kind) pair the tree never builds.
struct TNodePlace {
    bool valid = false;
    int depth = -1;
    int kind = -1;
    int holdingDepth = -1;
    int cinemaDepth = -1;
    int roomDepth = -1;
    int dayDepth = -1;
};
SALESPAD_API TNodePlace PlaceOf(int depth, int kind);

enum class TStructAction {
    EditHolding,
    DelHolding,
    EditOrg,
    DelOrg,
    InclToHolding,
    ExclFromHolding,
    AddRoom,
    EditRoom,
    DelRoom,
    NewSeans,
};

// What an action does with the selection: act on the node at `depth` (an ancestor of the
// selected node, or itself), show `message` in an error box, or nothing.
struct TActionTarget {
    enum Outcome { Ignore, Message, Act } outcome = Ignore;
    QString message;
    int depth = -1;
    bool focusTree = false; // after the message the focus goes to the tree
};

// `selected` null: nothing is selected. `cinemaName`: the OrgName of the selected node's
// cinema, for the membership messages that name it.
SALESPAD_API TActionTarget TargetOf(TStructAction action, const TNodePlace* selected,
                                    const QString& cinemaName = QString());

// The seance deletions, one node at a time. For a single selected node (`single`) a node
// outside the seance depths is answered with the error; a walk over several nodes skips it
// silently. The day deletion answers the nodes at depth 0, 1 and 4 in both cases.
SALESPAD_API TActionTarget DelSeansTarget(const TNodePlace* selected, bool single);
SALESPAD_API TActionTarget DelDayTarget(const TNodePlace* selected);

} // namespace sales
