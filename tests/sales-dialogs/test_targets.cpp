// Which node a structure action works on, over every place a node can have in the tree.
#include "sales/salesTargets.h"

#include "testfiles.h"

#include <gtest/gtest.h>

using namespace sales;
using zvtest::u;
using A = TStructAction;

namespace {

// The places: "none" (nothing selected), then holding branch H0..H4 (depth = kind) and the
// root cinema's branch C1..C4 (depth = kind - 1).
struct Place {
    const char* name;
    int depth;
    int kind;
};
const Place kPlaces[] = {{"H-holding", 0, 0}, {"H-cinema", 1, 1}, {"H-room", 2, 2},
                         {"H-day", 3, 3},     {"H-seans", 4, 4},  {"C-cinema", 0, 1},
                         {"C-room", 1, 2},    {"C-day", 2, 3},    {"C-seans", 3, 4}};

// Expected outcome: "@n" acts on the node at depth n, "-" ignores, anything else is the message.
std::string Outcome(const TActionTarget& t)
{
    switch (t.outcome) {
    case TActionTarget::Act:
        return "@" + std::to_string(t.depth);
    case TActionTarget::Ignore:
        return "-";
    case TActionTarget::Message:
        return t.message.toStdString();
    }
    return "?";
}

void ExpectRow(A action, const char* none, std::vector<const char*> places)
{
    ASSERT_EQ(places.size(), std::size(kPlaces));
    EXPECT_EQ(Outcome(TargetOf(action, nullptr, u("Ромашка"))), none) << "nothing selected";
    for (std::size_t i = 0; i < places.size(); ++i) {
        const TNodePlace p = PlaceOf(kPlaces[i].depth, kPlaces[i].kind);
        EXPECT_EQ(Outcome(TargetOf(action, &p, u("Ромашка"))), places[i]) << kPlaces[i].name;
    }
}

} // namespace

TEST(Targets, PlacesOfTheNineShapes)
{
    const TNodePlace seansInHolding = PlaceOf(4, 4);
    EXPECT_TRUE(seansInHolding.valid);
    EXPECT_EQ(seansInHolding.holdingDepth, 0);
    EXPECT_EQ(seansInHolding.cinemaDepth, 1);
    EXPECT_EQ(seansInHolding.roomDepth, 2);
    EXPECT_EQ(seansInHolding.dayDepth, 3);
    const TNodePlace seansOfRootCinema = PlaceOf(3, 4);
    EXPECT_EQ(seansOfRootCinema.holdingDepth, -1);
    EXPECT_EQ(seansOfRootCinema.cinemaDepth, 0);
    EXPECT_EQ(seansOfRootCinema.roomDepth, 1);
    for (auto [d, k] : std::vector<std::pair<int, int>>{{0, 2}, {2, 4}, {1, 0}, {5, 4}, {0, 7}})
        EXPECT_FALSE(PlaceOf(d, k).valid) << d << "," << k;
}

TEST(Targets, HoldingAndCinemaActions)
{
    const char* editH = "Не выбрана киносеть для редактирования!";
    ExpectRow(A::EditHolding, editH, {"@0", "@0", "@0", "@0", "@0", editH, editH, editH, editH});
    const char* delH = "Не выбрана киносеть для удаления";
    ExpectRow(A::DelHolding, delH, {"@0", "@0", "@0", "@0", "@0", delH, delH, delH, delH});
    const char* editO = "Не выбран кинотеатр для редактирования!";
    ExpectRow(A::EditOrg, editO, {editO, "@1", "@1", "@1", "@1", "@0", "@0", "@0", "@0"});
    const char* delO = "Не выбран кинотеатр для удаления";
    ExpectRow(A::DelOrg, delO, {delO, "@1", "@1", "@1", "@1", "@0", "@0", "@0", "@0"});
}

TEST(Targets, MembershipMessagesOverTheNodeKinds)
{
    const char* already = "Кинотеатр \r\nРомашка\r\nуже принадлежит киносети";
    ExpectRow(A::InclToHolding, "Не выбран кинотеатр для включения в киносеть",
              {"Киносеть нельзя включить в другую киносеть!", already, already, already, already,
               "@0", "@0", "@0", "@0"});
    const char* notIn = "Организация \r\nРомашка\r\nне входит в киносеть";
    ExpectRow(A::ExclFromHolding, "Не выбрана организация для исключения из киносети!",
              {"Выделенная организация - киносеть", "@1", "@1", "@1", "@1", notIn, notIn, notIn,
               notIn});
}

TEST(Targets, RoomActions)
{
    ExpectRow(A::AddRoom, "Не задан кинотеатр!",
              {"Не задан кинотеатр", "@1", "@1", "@1", "@1", "@0", "@0", "@0", "@0"});
    const char* edit = "Не выбран кинозал для редактирования!";
    ExpectRow(A::EditRoom, edit, {edit, edit, "@2", "@2", "@2", edit, "@1", "@1", "@1"});
    const char* del = "Не задан кинозал!";
    ExpectRow(A::DelRoom, del, {del, del, "@2", "@2", "@2", del, "@1", "@1", "@1"});
    EXPECT_TRUE(TargetOf(A::EditRoom, nullptr).focusTree);
    EXPECT_FALSE(TargetOf(A::DelRoom, nullptr).focusTree);
}

TEST(Targets, NewSeansNeedsARoomOrBelow)
{
    const char* msg = "Не выбран кинозал или дата сеанса!";
    ExpectRow(A::NewSeans, "-", {msg, msg, "@2", "@2", "@2", msg, "@1", "@1", "@1"});
    const TNodePlace cinema = PlaceOf(0, 1);
    EXPECT_TRUE(TargetOf(A::NewSeans, &cinema).focusTree);
}

TEST(Targets, SeanceAndDayDeletion)
{
    const char* noSeans = "Не выбран сеанс для удаления";
    const char* noDay = "Не выбран день для удаления сеансов";
    const std::vector<const char*> single = {noSeans, noSeans, noSeans, "-", "@4",
                                             noSeans, noSeans, noSeans, "@3"};
    const std::vector<const char*> walk = {"-", "-", "-", "-", "@4", "-", "-", "-", "@3"};
    const std::vector<const char*> days = {noDay, noDay, "-", "@3", noDay,
                                           noDay, noDay, "@2", "-"};
    EXPECT_EQ(Outcome(DelSeansTarget(nullptr, true)), noSeans);
    EXPECT_EQ(Outcome(DelDayTarget(nullptr)), noDay);
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
        const TNodePlace p = PlaceOf(kPlaces[i].depth, kPlaces[i].kind);
        EXPECT_EQ(Outcome(DelSeansTarget(&p, true)), single[i]) << kPlaces[i].name;
        EXPECT_EQ(Outcome(DelSeansTarget(&p, false)), walk[i]) << kPlaces[i].name;
        EXPECT_EQ(Outcome(DelDayTarget(&p)), days[i]) << kPlaces[i].name;
    }
}
