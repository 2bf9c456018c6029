// The input window: its tree's lazy loading, the unsaved-sales question, its menu.
#include "common/settings.h"
#include "sales_fixture.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QGroupBox>
#include <QMenu>
#include <QToolButton>
#include <map>

using namespace salestest;
using zv::TMsgButton;

namespace {

// Flattens a menu's actions into a list of texts in their menu order, so one comparison checks
// both the items and their order. A separator becomes "-", an action with a submenu gives that
// submenu's title, and any other action gives its own text.
QStringList titles(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? u("-") : a->menu() ? a->menu()->title() : a->text());
    return out;
}

} // namespace

class InputWindow : public SalesWindow {};

TEST_F(InputWindow, OpensWithTheRootLevelAndItsFirstNodeOnTheCards)
{
    // No item has been clicked yet, so the first top-level node being current and shown on the
    // holding card comes from the window's own start-up.
    TInputSeansData* w = open();
    ASSERT_EQ(w->OrgTree()->topLevelItemCount(), 2);
    EXPECT_EQ(w->OrgTree()->currentItem(), w->OrgTree()->topLevelItem(0));
    ASSERT_NE(w->HoldingGrid()->org(), nullptr);
    EXPECT_EQ(w->HoldingGrid()->org()->OrgName, u("Сеть"));
    // Only the holding card receives the first node, because that node is a holding; the
    // organisation card stays without a node.
    EXPECT_FALSE(w->OrgGrid()->hasNode());
    EXPECT_EQ(w->objectName(), u("InputSeansData"));
    EXPECT_EQ(w->windowTitle(), u("Ввод данных по сеансам о продаже билетов"));
    // Children marks: a room without seances has none, a day always has one.
    QTreeWidgetItem* empty = node(w, {u("Ролан"), u("Пустой")});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QTreeWidgetItem* day = node(w, {u("Ролан"), u("Малый"), u("08.03.2026")});
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(InputWindow, AnEmptyOrganisationListGivesAnEmptyTreeAndEmptyCards)
{
    // Deleting every ORG row before open checks the empty start: the tree has no nodes, no item is
    // current, and none of the four cards holds a node.
    exec("delete from ORG");
    TInputSeansData* w = open();
    EXPECT_EQ(w->OrgTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w->OrgTree()->currentItem(), nullptr);
    for (zv::TRecordCard* c : {w->HoldingGrid(), w->OrgGrid(), w->RoomGrid(), w->SeansGrid()})
        EXPECT_FALSE(c->hasNode());
}

TEST_F(InputWindow, ExpandingAgainAfterACollapseReadsFreshData)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* day = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026")});
    ASSERT_NE(day, nullptr);
    // Expanding the day reads its seances. At this point the first seance, 100, has no sold
    // tickets.
    w->OrgTree()->expandItem(day);
    ASSERT_EQ(day->childCount(), 2);
    EXPECT_EQ(sales::NodeItem(day->child(0))->seans()->TotalTickets, 0);

    // The ticket is inserted after the day was loaded, so its node still counts 0 tickets. Only a
    // collapse followed by a new expand can show the sale.
    exec("insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, SALE_DATE) "
         "values (100, 1, 1, 1, (select min(SECTION_ID) from SECTIONS), 250, '2026-03-07 17:59:00')");
    // loadCount goes up by exactly one over the collapse and re-expand. That proves the seances
    // were read again from the database rather than kept from the first expand.
    const int loads = w->loadCount();
    clickBranchSign(w, day);
    EXPECT_FALSE(day->isExpanded());
    EXPECT_EQ(day->childCount(), 0); // released on collapse
    clickBranchSign(w, day);
    ASSERT_TRUE(day->isExpanded());
    EXPECT_EQ(w->loadCount(), loads + 1);
    ASSERT_EQ(day->childCount(), 2);
    const zv::TSeansRec* s = sales::NodeItem(day->child(0))->seans();
    EXPECT_EQ(s->TotalTickets, 1);
    EXPECT_DOUBLE_EQ(s->TotalSum, 250);
    // The non-stop seance keeps the full identifier and its films.
    const zv::TSeansRec* ns = sales::NodeItem(day->child(1))->seans();
    // 5000000000 is larger than any 32-bit integer, so comparing the whole value shows that the
    // 64-bit identifier survived the reload.
    EXPECT_EQ(ns->SeansID, 5000000000LL);
    ASSERT_TRUE(ns->NonStop);
    EXPECT_EQ(ns->NonStop->size(), 2u);
}

// Each room lists its own days, and each day exactly its seances: the last millisecond of a
// day is in it, the first of the next day is not, and another room's seance never is.
TEST_F(InputWindow, EachDayListsExactlyItsSeances)
{
    // These are three boundary rows. Seance 101 falls in the last millisecond of 07.03 in room 10,
    // and 102 at the first instant of 08.03 in the same room. Seance 103 lies in room 11 on 07.03,
    // so it must appear only under that room.
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (101, 10, '2026-03-07 23:59:59.999', 'Поздний')");
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (102, 10, '2026-03-08 00:00:00', 'Ночной')");
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (103, 11, '2026-03-07 12:00:00', 'Дневной')");
    TInputSeansData* w = open();
    struct Case {
        QStringList room;
        QStringList days;
        // Holds one list of seance ids for each day, in the same order as the days list.
        std::vector<std::vector<std::int64_t>> seances; // per day
    };
    // Traced: under "Зал 1", seance 101 at 23:59:59.999 joins 07.03 after 100 and 5000000000,
    // while 102 at 00:00:00 forms 08.03 on its own. Seance 103 shows only under "Малый", whose
    // 08.03 keeps its seance 300.
    const Case cases[] = {
        {{u("Сеть"), u("Октябрь"), u("Зал 1")}, {u("07.03.2026"), u("08.03.2026")}, {{100, 5000000000LL, 101}, {102}}},
        {{u("Ролан"), u("Малый")}, {u("07.03.2026"), u("08.03.2026")}, {{103}, {300}}},
    };
    for (const Case& c : cases) {
        // Each failure message carries the room's path, for example "Сеть/Октябрь/Зал 1".
        SCOPED_TRACE(c.room.join(u("/")).toStdString());
        QTreeWidgetItem* room = node(w, c.room);
        ASSERT_NE(room, nullptr);
        w->OrgTree()->expandItem(room);
        QStringList days;
        for (int i = 0; i < room->childCount(); ++i)
            days << room->child(i)->text(0);
        // This assertion on the day texts also ensures there are as many days as seance lists,
        // which makes the indexing by d below valid.
        ASSERT_EQ(days, c.days);
        for (int d = 0; d < room->childCount(); ++d) {
            QTreeWidgetItem* day = room->child(d);
            w->OrgTree()->expandItem(day);
            std::vector<std::int64_t> ids;
            for (int i = 0; i < day->childCount(); ++i)
                ids.push_back(sales::NodeItem(day->child(i))->seans()->SeansID);
            EXPECT_EQ(ids, c.seances[static_cast<size_t>(d)]) << days[d].toStdString();
        }
    }
}

TEST_F(InputWindow, SeanceSelectedByItsFullIdentifierAndItsCardSized)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* day = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026")});
    ASSERT_NE(day, nullptr);
    w->OrgTree()->expandItem(day);
    // 5000000000 and 705032704 share their low 32 bits.
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (705032704, 10, "
         "'2026-03-07 12:00:00', 'Другой')");
    w->GetSeansList(day, 5000000000LL);
    ASSERT_NE(w->OrgTree()->currentItem(), nullptr);
    EXPECT_EQ(w->OrgTree()->currentItem()->text(0), u("21:30"));
    ASSERT_NE(w->SeansGrid()->seans(), nullptr);
    EXPECT_EQ(w->SeansGrid()->seans()->SeansID, 5000000000LL);
    // The expected sizes are 102 pixels for the seance card's box and 84 for its node, which
    // differ only in their constant part.
    EXPECT_EQ(w->SeansGrid()->box()->height(), 16 * 2 + 70);
    EXPECT_EQ(w->SeansGrid()->nodeHeight(), 16 * 2 + 52);
    // Days are found by the same text the node shows.
    QTreeWidgetItem* room = day->parent();
    // The day is looked up by the same "dd.MM.yyyy" text its node displays, under the room that
    // owns it.
    w->GetDateList(room, u("07.03.2026"));
    ASSERT_NE(w->OrgTree()->currentItem(), nullptr);
    EXPECT_EQ(w->OrgTree()->currentItem()->parent(), room);
    EXPECT_EQ(w->OrgTree()->currentItem()->text(0), u("07.03.2026"));
    // Neither lookup asked any question, even though both changed the selection from code.
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}

// The question before unsaved sales are dropped, for each way of leaving them, with each answer.
TEST_F(InputWindow, UnsavedSalesQuestion)
{
    // Lists the three ways of leaving a seance that has unsaved sales: selecting another node,
    // collapsing an ancestor, and closing the window.
    enum class Way { Select, Collapse, Close };
    struct Case {
        Way way;
        TMsgButton answer;
    };
    const Case cases[] = {{Way::Select, TMsgButton::No},   {Way::Select, TMsgButton::Yes},
                          {Way::Collapse, TMsgButton::No}, {Way::Collapse, TMsgButton::Yes},
                          {Way::Close, TMsgButton::No},    {Way::Close, TMsgButton::Yes}};
    for (const Case& c : cases) {
        // Combines the way and the answer's enum value into one number, so each of the six cases
        // fails under a distinct label.
        SCOPED_TRACE(static_cast<int>(c.way) * 10 + static_cast<int>(c.answer));
        // The message and close recorders are shared across the whole loop, so they are cleared
        // before every case.
        zv::MessageBox::clearShown();
        zvtest::FakeHost::closed().clear();
        TInputSeansData* w = open();
        const TWindowRef ref = w->ref();
        QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
        QTreeWidgetItem* other = node(w, {u("Ролан")});
        ASSERT_TRUE(seans && other);
        click(w, seans);
        ASSERT_EQ(w->OrgTree()->currentItem(), seans);
        // Marks the sales as unsaved directly, without selling any ticket.
        w->setTicketsModified(true);
        // The queued answer is given to the next question the window asks.
        zv::MessageBox::queueAnswer(c.answer);
        const bool yes = c.answer == TMsgButton::Yes;
        QTreeWidgetItem* room = seans->parent()->parent();

        switch (c.way) {
        case Way::Select:
            click(w, other);
            // Yes drops the sales and moves both selection and cards to "Ролан". No keeps the
            // seance selected and still shown on its card.
            EXPECT_EQ(w->OrgTree()->currentItem(), yes ? other : seans);
            EXPECT_EQ(w->OrgTree()->selectedItems(), QList<QTreeWidgetItem*>{yes ? other : seans});
            EXPECT_EQ(w->SeansGrid()->hasNode(), !yes);
            break;
        case Way::Collapse:
            // The room is two levels above the seance: seance, then day, then room.
            clickBranchSign(w, room);
            EXPECT_EQ(room->isExpanded(), !yes);
            // A collapse that goes ahead releases the room's children, just as any collapse does.
            // A refused collapse keeps them.
            EXPECT_EQ(room->childCount() > 0, !yes);
            // The selection was below the room: on Yes it moves onto the room.
            EXPECT_EQ(w->OrgTree()->currentItem(), yes ? room : seans);
            EXPECT_EQ(w->SeansGrid()->hasNode(), !yes);
            break;
        case Way::Close:
            w->close();
            flush();
            // On Yes the window leaves the MDI area and the host records its reference once. On No
            // the window stays and nothing is recorded.
            EXPECT_EQ(host->mdiArea()->subWindowList().contains(w), !yes);
            EXPECT_EQ(zvtest::FakeHost::closed(), yes ? std::vector<TWindowRef>{ref} : std::vector<TWindowRef>{});
            break;
        }
        ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
        EXPECT_EQ(zv::MessageBox::shown()[0].kind, zv::TMsgKind::Confirmation);
        EXPECT_EQ(zv::MessageBox::shown()[0].text, kUnsavedQuestion);
        // After a Yes close the test no longer touches w. In every other case the window is still
        // open, so it is checked and then deleted; the unsaved flag is cleared only on Yes.
        if (c.way != Way::Close || !yes) {
            EXPECT_EQ(w->ticketsModified(), !yes);
            delete w;
            // Processes the pending events of the deletion before the next case opens a new
            // window.
            flush();
        }
    }
}

TEST_F(InputWindow, CollapseByKeyOrDoubleClickAsksToo)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* room = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1")});
    w->OrgTree()->expandItem(room);
    click(w, room);
    w->setTicketsModified(true);
    zv::MessageBox::queueAnswer(TMsgButton::No);
    // On a current, expanded item, QTreeWidget collapses it on Left, so this collapse goes through
    // the same question. The No answer keeps the room open.
    QTest::keyClick(w->OrgTree(), Qt::Key_Left);
    EXPECT_TRUE(room->isExpanded());
    zv::MessageBox::queueAnswer(TMsgButton::No);
    // A double-click on an expanded item toggles it in QTreeWidget, so it too asks, and No keeps
    // the room expanded.
    QTest::mouseDClick(w->OrgTree()->viewport(), Qt::LeftButton, {}, w->OrgTree()->visualItemRect(room).center());
    EXPECT_TRUE(room->isExpanded());
    EXPECT_EQ(zv::MessageBox::shown().size(), 2u);
    // A collapse the code makes does not ask.
    w->OrgTree()->collapseItem(room);
    EXPECT_FALSE(room->isExpanded());
    EXPECT_EQ(room->childCount(), 0);
    EXPECT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_TRUE(w->ticketsModified());
}

TEST_F(InputWindow, CollapsingANodeWithoutTheSelectionLeavesTheCards)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
    QTreeWidgetItem* roland = node(w, {u("Ролан")});
    w->OrgTree()->expandItem(roland);
    click(w, seans);
    // "Ролан" is not an ancestor of the selected seance. Collapsing it keeps the current item, the
    // seance card and the organisation card as they were.
    clickBranchSign(w, roland);
    EXPECT_FALSE(roland->isExpanded());
    EXPECT_EQ(w->OrgTree()->currentItem(), seans);
    ASSERT_NE(w->SeansGrid()->seans(), nullptr);
    EXPECT_EQ(w->SeansGrid()->seans()->SeansID, 100);
    EXPECT_EQ(w->OrgGrid()->org()->OrgName, u("Октябрь"));
    EXPECT_TRUE(zv::MessageBox::shown().empty());
}

TEST_F(InputWindow, CollapsingANodeWithoutTheSelectionKeepsTheUnsavedSales)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
    QTreeWidgetItem* roland = node(w, {u("Ролан")});
    w->OrgTree()->expandItem(roland);
    click(w, seans);
    // Selling one ticket through the action puts a new sale row on the grid and marks the sales as
    // unsaved.
    w->DM().actnOneTicket->trigger(); // an unsaved sale
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(TMsgButton::Yes);
    // Even though the selection lies outside "Ролан", one question is asked here. The Yes answer
    // only lets the collapse proceed; it does not drop the sale.
    clickBranchSign(w, roland);
    EXPECT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_FALSE(roland->isExpanded());
    // The grid still holds the unsaved sale: leaving the seance must still ask.
    EXPECT_EQ(w->OrgTree()->currentItem(), seans);
    // Row 1 still carries the new-sale id, so the sale survived the Yes answer.
    EXPECT_EQ(w->TGrid()->rows().saleId(1), sales::kNewSaleId);
    EXPECT_TRUE(w->ticketsModified());
    // Leaving the seance asks a second time, and the No answer keeps it selected.
    zv::MessageBox::queueAnswer(TMsgButton::No);
    click(w, roland);
    EXPECT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(w->OrgTree()->currentItem(), seans);
}

TEST_F(InputWindow, ChangesTheCodeMakesNeverAsk)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
    click(w, seans);
    w->setTicketsModified(true);
    // Three levels above the seance is its organisation node. Asking that node for room id 10
    // selects "Зал 1" with no question.
    w->GetRoomList(seans->parent()->parent()->parent(), 10);
    EXPECT_EQ(w->OrgTree()->currentItem()->text(0), u("Зал 1"));
    w->OrgTree()->setCurrentItem(node(w, {u("Ролан")}));
    EXPECT_EQ(w->OrgTree()->currentItem()->text(0), u("Ролан"));
    // With -1 the tree is reloaded and its first top-level node becomes current. Neither this
    // reload nor the two selections before it asked, and the sales stay marked as unsaved.
    w->GetOrgList(-1);
    EXPECT_EQ(w->OrgTree()->currentItem(), w->OrgTree()->topLevelItem(0));
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_TRUE(w->ticketsModified());
}

TEST_F(InputWindow, NodesAddedByTheCodeShowTheirRecordsText)
{
    TInputSeansData* w = open();
    QTreeWidgetItem* room = node(w, {u("Ролан"), u("Малый")});
    w->OrgTree()->expandItem(room);
    const int before = room->childCount();
    // Builds a day record for room 11 on 1 April 2026, which the node must show as "01.04.2026".
    zv::TDateRec day{11, zv::EncodeDateTime(2026, 4, 1)};
    sales::TOrgTreeItem* item = w->AddTreeNode(room, {sales::nkDay, day}, true);
    EXPECT_EQ(room->childCount(), before + 1);
    EXPECT_EQ(item->text(0), u("01.04.2026"));
    EXPECT_EQ(item->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    zv::TOrgRec org;
    org.OrgName = u("Новая сеть");
    org.OrgType = u("h");
    // A null parent adds a top-level node, taking the count from 2 to 3.
    EXPECT_EQ(w->AddTreeNode(nullptr, {sales::nkHolding, org}, false)->text(0), u("Новая сеть"));
    EXPECT_EQ(w->OrgTree()->topLevelItemCount(), 3);
}

TEST_F(InputWindow, MenusOfGroupsThreeAndFour)
{
    TInputSeansData* w = open();
    // Each merged menu carries the group index the host uses to place it.
    const QList<TChildWindow::MergedMenu> menus = w->mergedMenus();
    QStringList top;
    QList<int> groups;
    for (const auto& m : menus) {
        top << m.menu->title();
        groups << m.groupIndex;
    }
    EXPECT_EQ(top, u("Киносети|Кинотеатры|Кинозалы|Сеансы|Билеты").split('|'));
    // The four structure menus share group 3, and the tickets menu sits alone in group 4.
    EXPECT_EQ(groups, (QList<int>{3, 3, 3, 3, 4}));
    EXPECT_EQ(titles(menus[0].menu->actions()), u("Новая киносеть|Редактировать|-|Удалить киносеть").split('|'));
    EXPECT_EQ(titles(menus[1].menu->actions()),
              u("Новый кинотеатр|Редактировать|-|Включить в киносеть|Исключить из киносети|-|Удалить кинотеатр")
                  .split('|'));
    EXPECT_EQ(titles(menus[2].menu->actions()), u("Добавить кинозал|Редактировать|-|Удалить кинозал").split('|'));
    EXPECT_EQ(titles(menus[3].menu->actions()), u("Новый сеанс|-|Удалить сеанс|Удалить сеансы за день").split('|'));
    const QList<QAction*> tickets = menus[4].menu->actions();
    EXPECT_EQ(titles(tickets), u("Добавить ...|Сохранить|-|Возврат|-|Удалить").split('|'));
    // The first item of the tickets menu is a submenu listing the ticket counts that can be added
    // at once.
    EXPECT_EQ(titles(tickets[0]->menu()->actions()),
              u("1 билет|2 билета|3 билета|5 билетов|10 билетов|15 билетов|20 билетов").split('|'));
    EXPECT_EQ(titles(w->DM().ppOrgTree->actions()), u("Киносети|Кинотеатры|Кинозалы|Сеансы").split('|'));
    EXPECT_EQ(titles(w->DM().ppTickets->actions()),
              u("1 билет|2 билета|3 билета|5 билетов|10 билетов|15 билетов|20 билетов|-|Сохранить|-|Возврат|-|"
                "Скрывать возвращенные|-|Удалить")
                  .split('|'));
}

// Every menu that offers an action shows its image: 0 new, 1 delete, 2 edit, 3 save,
// 4 and 5 holding membership; the same picture for the same index.
TEST_F(InputWindow, ActionsShowTheirImagesInEveryMenu)
{
    TInputSeansData* w = open();
    // An index of -1 means the action must have no image at all.
    const std::pair<const char*, int> expected[] = {
        {"actnNewHolding", 0},  {"actnEditHolding", 2},     {"actnDelHolding", 1},   {"actnNewOrg", 0},
        {"actnEditOrg", 2},     {"actnInclToHolding", 4},   {"actnExclFromHolding", 5}, {"actnDelOrg", 1},
        {"actnAddRoom", 0},     {"actnEditRoom", 2},        {"actnDelRoom", 1},      {"actnNewSeans", 0},
        {"actnDelSeans", 1},    {"actnDelSeansesPerDay", -1}, {"actnOneTicket", -1}, {"actn20Tickets", -1},
        {"actnSaveTickets", 3}, {"actnResetTickets", -1},   {"actnHideReset", -1},   {"actnDelTickets", 1},
    };
    // Maps each image index to its picture. A repeated index must give an equal picture, and a new
    // index must differ from every picture seen so far, which leaves six distinct pictures in the
    // end.
    std::map<int, QImage> pictures;
    for (const auto& [name, index] : expected) {
        SCOPED_TRACE(name);
        auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        if (index < 0) {
            EXPECT_TRUE(a->icon().isNull());
            continue;
        }
        ASSERT_FALSE(a->icon().isNull());
        // The pictures are compared as 16 by 16 pixel images.
        const QImage picture = a->icon().pixmap(16, 16).toImage();
        const auto same = pictures.find(index);
        if (same != pictures.end()) {
            EXPECT_EQ(picture, same->second) << index;
            continue;
        }
        for (const auto& [other, image] : pictures)
            EXPECT_NE(picture, image) << index << " against " << other;
        pictures.emplace(index, picture);
    }
    EXPECT_EQ(pictures.size(), 6u);

    // The window's menus, the tool bar's drop-downs and the tree's popup hold these very actions.
    QList<QMenu*> menus;
    // The menus are walked breadth first: each submenu found is appended to the queue and visited
    // in turn.
    for (const auto& m : w->mergedMenus())
        menus << m.menu;
    for (auto* b : w->findChildren<QToolButton*>())
        if (b->menu())
            menus << b->menu();
    menus << w->DM().ppOrgTree;
    int shown = 0;
    while (!menus.isEmpty()) {
        QMenu* m = menus.takeFirst();
        for (QAction* a : m->actions()) {
            if (a->menu())
                menus << a->menu();
            else if (!a->isSeparator() && a->objectName() != QLatin1String("actnDelSeansesPerDay") &&
                     a->objectName() != QLatin1String("actnResetTickets") &&
                     a->objectName() != QLatin1String("actnHideReset") && !a->text().contains(u("билет"))) {
                EXPECT_FALSE(a->icon().isNull()) << m->title().toStdString() << ": " << a->text().toStdString();
                EXPECT_TRUE(a->isIconVisibleInMenu());
                ++shown;
            }
        }
    }
    // An action is counted once for every menu that holds it.
    EXPECT_EQ(shown, 43); // 13 structure actions in three places each, save and delete in two
}

// "Скрывать возвращенные" is drawn as a radio item and still toggles both ways.
TEST_F(InputWindow, HideResetIsARadioItemThatToggles)
{
    TInputSeansData* w = open();
    QAction* a = w->DM().actnHideReset;
    ASSERT_TRUE(a->isCheckable());
    ASSERT_NE(a->actionGroup(), nullptr);
    EXPECT_TRUE(a->actionGroup()->isExclusive()); // what makes a menu draw the radio mark
    EXPECT_EQ(a->actionGroup()->actions(), QList<QAction*>{a});
    EXPECT_TRUE(w->DM().ppTickets->actions().contains(a));
    EXPECT_FALSE(a->isChecked());
    // In an exclusive Qt group, triggering a checked action normally leaves it checked. The second
    // trigger unchecking it is what this test proves.
    a->trigger();
    EXPECT_TRUE(a->isChecked());
    a->trigger();
    EXPECT_FALSE(a->isChecked());
}

TEST_F(InputWindow, HideResetTakenFromTheSettingsAtCreation)
{
    // Only the exact text "true" checks the action. "True" is matched case-sensitively and gives
    // unchecked, as "false" does.
    for (const auto& [value, checked] : {std::pair{"true", true}, {"True", false}, {"false", false}}) {
        zv::TIniFile(settingsFile()).WriteString(u("Filter"), u("HideReset"), u(value));
        TInputSeansData* w = open();
        EXPECT_EQ(w->DM().actnHideReset->isChecked(), checked) << value;
        delete w;
        flush();
    }
    // Without a settings file at all, the action starts unchecked.
    QFile::remove(settingsFile());
    TInputSeansData* w = open();
    EXPECT_FALSE(w->DM().actnHideReset->isChecked());
}

// The window with a seance on its cards, painted; SALES_SHOT names a PNG to keep the picture.
TEST_F(InputWindow, PaintsTheTreeAndTheCards)
{
    TInputSeansData* w = open();
    w->showMaximized();
    QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("21:30")});
    ASSERT_NE(seans, nullptr);
    click(w, seans);
    // Selling three tickets, saving them and selling one more leaves both saved and unsaved rows
    // on the grid for the picture.
    w->DM().actnThreeTicets->trigger();
    w->DM().actnSaveTickets->trigger();
    w->DM().actnOneTicket->trigger();
    flush();
    const QImage img = w->grab().toImage();
    const QString shot = qEnvironmentVariable("SALES_SHOT");
    // The picture is written only when SALES_SHOT names a file.
    if (!shot.isEmpty())
        img.save(shot);
    // The seance card's frame is blue and its labels green.
    const QImage card = w->SeansGrid()->grab().toImage();
    bool blue = false, green = false;
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x) {
            const QColor c = card.pixelColor(x, y);
            // Blue must match exactly, while green is accepted within a range of channel values.
            blue |= c == QColor(0, 0, 255);
            green |= c.green() > 100 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(green);
    // The frame's bottom edge lies inside the card.
    const QImage org = w->HoldingGrid()->grab().toImage();
    // The pixel sampled is at x 100, two rows above the holding card's node height.
    EXPECT_EQ(org.pixelColor(100, w->HoldingGrid()->nodeHeight() - 2), QColor(0, 0, 255));
}

// The operator scrolls a seance's sales to their end and clicks the next seance: its sales
// open at their first row.
TEST_F(InputWindow, AnotherSeanceOpensAtItsFirstRow)
{
    // Inserts count tickets, one second apart from 17:00, with 20 places per row. For example, i =
    // 25 gives PLACEX 1 + 25/20 = 2 and PLACEY 1 + mod(25, 20) = 6.
    const auto sell = [this](std::int64_t seans, int count) {
        tdb->exec(u("execute block as declare i integer = 0; begin while (i < %1) do begin "
                    "insert into SELE_TICKETS (SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, PRICE, "
                    "DISCOUNT, SALE_DATE, INCL_TO_XML) select %2, 1 + :i / 20, 1 + mod(:i, 20), 1, "
                    "min(SECTION_ID), 250, 0, dateadd(:i second to timestamp '2026-03-07 17:00:00'), 0 "
                    "from SECTIONS; i = i + 1; end end")
                      .arg(count)
                      .arg(seans));
    };
    sell(100, 40);
    sell(5000000000, 30);
    TInputSeansData* w = open();
    QTreeWidgetItem* first = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
    QTreeWidgetItem* second = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("21:30")});
    ASSERT_TRUE(first && second);
    sales::TGrid* grid = w->TGrid();
    click(w, first);
    flush();
    // The 40 sales of seance 100 give 41 grid rows, one more than the sales.
    ASSERT_EQ(grid->rows().RowCount(), 41);
    grid->scrollToBottom();
    flush();
    // After scrolling to the end, the top visible row lies beyond row 12.
    ASSERT_GT(grid->rowAt(0), 12);

    click(w, second);
    flush();
    ASSERT_EQ(grid->rows().RowCount(), 31);
    // The second seance starts scrolled to its top, with row 1 as the current row.
    EXPECT_EQ(grid->rowAt(0), 0);
    EXPECT_EQ(grid->CurrentRow(), 1);
}
