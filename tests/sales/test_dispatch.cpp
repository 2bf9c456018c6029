// What a node's (depth, kind) decides: what expanding it loads and which cards show what.
#include "sales/salesData.h"
#include "sales_fixture.h"

using namespace salestest;
using sales::TCardPlan;
using sales::TExpandLoad;

TEST(Dispatch, EveryDepthAndKindPair)
{
    struct Case {
        int depth, kind;
        TExpandLoad load;
        TCardPlan cards;
    };
    const Case cases[] = {
        // holding branch
        {0, 0, TExpandLoad::HoldingOrgs, {0, -1, -1, -1}},
        {1, 1, TExpandLoad::RoomList, {1, 0, -1, -1}},
        {2, 2, TExpandLoad::DateList, {2, 1, 0, -1}},
        {3, 3, TExpandLoad::SeansList, {3, 2, 1, -1}},
        {4, 4, TExpandLoad::Tickets, {4, 3, 2, 0}},
        // a cinema outside any holding
        {0, 1, TExpandLoad::RoomList, {-1, 0, -1, -1}},
        {1, 2, TExpandLoad::DateList, {-1, 1, 0, -1}},
        {2, 3, TExpandLoad::SeansList, {-1, 2, 1, -1}},
        {3, 4, TExpandLoad::Tickets, {-1, 3, 2, 0}},
        // pairs that are neither
        {1, 0, TExpandLoad::None, {}},
        {0, 2, TExpandLoad::None, {}},
        {2, 4, TExpandLoad::None, {}},
        {5, 4, TExpandLoad::None, {}},
        {0, 7, TExpandLoad::None, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sales::ExpandLoadFor(c.depth, c.kind), c.load) << c.depth << "," << c.kind;
        EXPECT_EQ(sales::CardPlanFor(c.depth, c.kind), c.cards) << c.depth << "," << c.kind;
    }
}

class TreeDispatch : public SalesWindow {};

// Walks both branches as the operator does: selecting each node fills the cards its pair
// says, expanding it loads the next level.
TEST_F(TreeDispatch, SelectingAndExpandingEachLevelOfBothBranches)
{
    TInputSeansData* w = open();
    struct Case {
        QStringList path;
        int depth, kind;
        QStringList children; // after expansion
        const char* holding;  // card texts ("" empty)
        const char* org;
        const char* room;
        const char* seans;    // the seance card's time
    };
    const Case cases[] = {
        {{u("Сеть")}, 0, 0, {u("Октябрь")}, "Сеть", "", "", ""},
        {{u("Сеть"), u("Октябрь")}, 1, 1, {u("Зал 1")}, "Сеть", "Октябрь", "", ""},
        {{u("Сеть"), u("Октябрь"), u("Зал 1")}, 2, 2, {u("07.03.2026")}, "Сеть", "Октябрь", "Зал 1", ""},
        {{u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026")}, 3, 3, {u("18:00"), u("21:30")}, "Сеть",
         "Октябрь", "Зал 1", ""},
        {{u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("21:30")}, 4, 4, {}, "Сеть", "Октябрь",
         "Зал 1", "21:30"},
        {{u("Ролан")}, 0, 1, {u("Малый"), u("Пустой")}, "", "Ролан", "", ""},
        {{u("Ролан"), u("Малый")}, 1, 2, {u("08.03.2026")}, "", "Ролан", "Малый", ""},
        {{u("Ролан"), u("Малый"), u("08.03.2026")}, 2, 3, {u("10:00")}, "", "Ролан", "Малый", ""},
        {{u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")}, 3, 4, {}, "", "Ролан", "Малый", "10:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join('/').toStdString());
        QTreeWidgetItem* n = node(w, c.path);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(sales::NodeDepth(n), c.depth);
        EXPECT_EQ(sales::NodeItem(n)->kind(), c.kind);
        click(w, n);
        ASSERT_EQ(w->OrgTree()->currentItem(), n);
        auto name = [](zv::TRecordCard* card) {
            if (card->org())
                return card->org()->OrgName;
            if (card->room())
                return card->room()->RoomName;
            return QString();
        };
        EXPECT_EQ(name(w->HoldingGrid()), u(c.holding));
        EXPECT_EQ(name(w->OrgGrid()), u(c.org));
        EXPECT_EQ(name(w->RoomGrid()), u(c.room));
        EXPECT_EQ(w->SeansGrid()->seans() ? zv::TimeText(w->SeansGrid()->seans()->SeansTime) : QString(),
                  u(c.seans));
        w->OrgTree()->expandItem(n);
        QStringList children;
        for (int i = 0; i < n->childCount(); ++i)
            children << n->child(i)->text(0);
        EXPECT_EQ(children, c.children);
        for (int i = 0; i < n->childCount(); ++i)
            EXPECT_EQ(sales::NodeItem(n->child(i))->kind(), c.kind + 1);
    }
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}
