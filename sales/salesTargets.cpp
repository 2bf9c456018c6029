#include "sales/salesTargets.h"

namespace sales {

namespace {

constexpr int kHolding = 0;
constexpr int kCinema = 1;
constexpr int kRoom = 2;
constexpr int kDay = 3;
constexpr int kSeans = 4;

TActionTarget act(int depth)
{
    TActionTarget t;
    t.outcome = TActionTarget::Act;
    t.depth = depth;
    return t;
}

TActionTarget say(const QString& text, bool focusTree = false)
{
    TActionTarget t;
    t.outcome = TActionTarget::Message;
    t.message = text;
    t.focusTree = focusTree;
    return t;
}

TActionTarget say(const char* text, bool focusTree = false)
{
    return say(QString::fromUtf8(text), focusTree);
}

} // namespace

TNodePlace PlaceOf(int depth, int kind)
{
    TNodePlace p;
    p.depth = depth;
    p.kind = kind;
    if (kind < kHolding || kind > kSeans)
        return p;
    if (depth == kind) {
        // A holding's branch: holding 0 > cinema 1 > room 2 > day 3 > seance 4.
        p.valid = true;
        p.holdingDepth = 0;
    } else if (depth == kind - 1) {
        // A cinema of its own at the root: cinema 0 > room 1 > day 2 > seance 3.
        p.valid = true;
    } else {
        return p;
    }
    const int shift = kind - depth; // 0 in a holding's branch, 1 at a root cinema's
    if (kind >= kCinema)
        p.cinemaDepth = kCinema - shift;
    if (kind >= kRoom)
        p.roomDepth = kRoom - shift;
    if (kind >= kDay)
        p.dayDepth = kDay - shift;
    return p;
}

TActionTarget TargetOf(TStructAction action, const TNodePlace* s, const QString& cinemaName)
{
    using A = TStructAction;
    if (s && !s->valid && action != A::NewSeans)
        return {};
    const bool isHolding = s && s->kind == kHolding;
    const bool inHolding = s && s->holdingDepth >= 0;
    switch (action) {
    case A::EditHolding:
        if (!inHolding)
            return say("Не выбрана киносеть для редактирования!");
        return act(s->holdingDepth);
    case A::DelHolding:
        if (!inHolding)
            return say("Не выбрана киносеть для удаления");
        return act(s->holdingDepth);
    case A::EditOrg:
        if (!s || isHolding)
            return say("Не выбран кинотеатр для редактирования!");
        return act(s->cinemaDepth);
    case A::DelOrg:
        if (!s || isHolding)
            return say("Не выбран кинотеатр для удаления");
        return act(s->cinemaDepth);
    case A::InclToHolding:
        if (!s)
            return say("Не выбран кинотеатр для включения в киносеть");
        if (isHolding)
            return say("Киносеть нельзя включить в другую киносеть!");
        if (inHolding)
            return say(QString::fromUtf8("Кинотеатр \r\n") + cinemaName +
                       QString::fromUtf8("\r\nуже принадлежит киносети"));
        return act(s->cinemaDepth);
    case A::ExclFromHolding:
        if (!s)
            return say("Не выбрана организация для исключения из киносети!");
        if (isHolding)
            return say("Выделенная организация - киносеть");
        if (!inHolding)
            return say(QString::fromUtf8("Организация \r\n") + cinemaName +
                       QString::fromUtf8("\r\nне входит в киносеть"));
        return act(s->cinemaDepth);
    case A::AddRoom:
        if (!s)
            return say("Не задан кинотеатр!");
        if (isHolding)
            return say("Не задан кинотеатр");
        return act(s->cinemaDepth);
    case A::EditRoom:
        if (!s || s->roomDepth < 0)
            return say("Не выбран кинозал для редактирования!", true);
        return act(s->roomDepth);
    case A::DelRoom:
        if (!s || s->roomDepth < 0)
            return say("Не задан кинозал!");
        return act(s->roomDepth);
    case A::NewSeans:
        if (!s)
            return {};
        if (s->depth == 0 || (s->depth == 1 && s->kind == kCinema))
            return say("Не выбран кинозал или дата сеанса!", true);
        if (!s->valid || s->kind < kRoom)
            return {};
        return act(s->roomDepth);
    }
    return {};
}

TActionTarget DelSeansTarget(const TNodePlace* s, bool single)
{
    const bool seanceDepth = s && (s->depth == 3 || s->depth == 4);
    if (!seanceDepth)
        return single ? say("Не выбран сеанс для удаления") : TActionTarget{};
    if (s->kind != kSeans)
        return {};
    return act(s->depth);
}

TActionTarget DelDayTarget(const TNodePlace* s)
{
    if (!s || s->depth == 0 || s->depth == 1 || s->depth == 4)
        return say("Не выбран день для удаления сеансов");
    if ((s->depth == 2 || s->depth == 3) && s->kind == kDay)
        return act(s->depth);
    return {};
}

} // namespace sales
