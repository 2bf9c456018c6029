// The XML window: its tree, cards, lists and filter, against a seeded database.
#include "send_fixture.h"

#include "common/settings.h"
#include "common/cards.h"
#include "send/sendModels.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QButtonGroup>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QTreeView>
#include <cstring>

namespace sendtest {
namespace {

// Adds tree-walking and list-reading helpers to SendTest. The helpers read the window's own models
// directly, so each assertion sees exactly what the window loaded for the node that is current.
class WindowTest : public SendTest {
protected:
    // The node reached by captions from the root, expanding each step as the operator does.
    QModelIndex node(TSendRecive* w, const QStringList& path)
    {
        // An invalid index stands for the model's root, so the first caption is looked up among
        // the top-level rows.
        QModelIndex at;
        for (const QString& caption : path) {
            // The tree reads a node's children only when it is expanded (see
            // TreeReadsChildrenAtEveryExpansion). Without this step, rowCount below the root would
            // be 0 and the next caption would never be found.
            if (at.isValid())
                w->RecTree()->expand(at);
            QModelIndex found;
            // Every child is scanned and the last match is kept, so if two siblings share a
            // caption the later row wins.
            for (int i = 0; i < w->treeRows()->rowCount(at); ++i) {
                const QModelIndex child = w->treeRows()->index(i, 0, at);
                if (child.data().toString() == caption)
                    found = child;
            }
            // A caption that is not found fails the test but does not stop the walk. The next step
            // then searches from the invalid index, that is, the root again, and the helper may
            // return an invalid index.
            EXPECT_TRUE(found.isValid()) << caption.toStdString();
            at = found;
        }
        return at;
    }
    // Setting the current index with ClearAndSelect is how these tests drive a node change. The
    // window reacts by refilling its cards and re-reading both lists.
    void select(TSendRecive* w, const QModelIndex& n)
    {
        w->RecTree()->selectionModel()->setCurrentIndex(n, QItemSelectionModel::ClearAndSelect);
    }
    // IDs are collected in the order the window lists them, so each comparison checks order as
    // well as membership.
    static std::vector<int> docIDs(TSendRecive* w)
    {
        std::vector<int> ids;
        for (int i = 0; i < w->sendRows()->rowCount(); ++i)
            ids.push_back(w->sendRows()->rec(i).SendID);
        return ids;
    }
    // Same as docIDs, but for the seance list, whose identifiers are 64-bit.
    static std::vector<long long> seansIDs(TSendRecive* w)
    {
        std::vector<long long> ids;
        for (int i = 0; i < w->seansRows()->rowCount(); ++i)
            ids.push_back(w->seansRows()->rec(i).SeansID);
        return ids;
    }
};

// With no filter keys in the settings, the window opens with the first root row current and its
// lists read. Only the holding card is filled, and no radio button is checked.
TEST_F(WindowTest, OpensWithTheFirstRootNodeSelectedAndItsLists)
{
    TSendRecive* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), TSendRecive::Caption());
    EXPECT_EQ(w->objectName(), QStringLiteral("SendRecive"));
    // The seeded database has two root organisations: one holding with a cinema under it, and one
    // cinema with no holding.
    ASSERT_EQ(w->treeRows()->rowCount(), 2);
    EXPECT_EQ(w->treeRows()->index(0, 0).data().toString(), u("Киносеть Север"));
    EXPECT_EQ(w->treeRows()->index(1, 0).data().toString(), u("Одиночный"));
    // Nothing selects a node before this check, so the window itself makes the first root row
    // current on opening.
    EXPECT_EQ(w->RecTree()->currentIndex(), w->treeRows()->index(0, 0));
    ASSERT_TRUE(w->HoldingGrid()->org());
    EXPECT_EQ(w->HoldingGrid()->org()->Cod, 77);
    // The current node is a root holding, so the organisation card has nothing to show.
    EXPECT_FALSE(w->OrgGrid()->hasNode());
    // The holding's seances; the documents not yet sent by default.
    EXPECT_EQ(seansIDs(w), (std::vector<long long>{1000, 1001}));
    EXPECT_EQ(docIDs(w), (std::vector<int>{5001}));
    // QButtonGroup::checkedId returns -1 when no button in the group is checked.
    EXPECT_EQ(w->rgShowItems()->checkedId(), -1);
}

// Each of the seven kinds of node asks the lists for its own arguments.
TEST_F(WindowTest, NodeKindGivesTheListArguments)
{
    TSendRecive* w = open();
    // The seance query text is fixed. Only the argument list appended after the procedure name
    // changes with the node.
    const QString seans = u("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TICKETS_TOTAL, "
                            "TICKETS_ANNUL, TICKETS_SUM, DISCOUNT_SUM, FILM_COUNT from GET_ALL_SEANSES");
    // Without filter keys the document query uses the not-sent procedure, with the same arguments
    // as the seance query.
    const QString docs = u("select SEND_ID, XMLNAME, XML_DATE, ZIPNAME, ZIP_DATE, SEND_DATE, "
                           "RESULT_DATE, SEANS_ID, ERR_COUNT from GET_NOT_SEND_XML");
    struct Case {
        QStringList path;
        QString args;
        bool holdingCard, orgCard, roomCard;
        std::vector<long long> seances;
    };
    // Arguments gain one value per level: a holding gives (10), and a cinema with no holding puts
    // -1 in the holding slot, e.g. (-1, 20). A room adds its id, and a day adds its first and last
    // millisecond as two timestamps. The day nodes also narrow the seances: 06.03.2026 keeps only
    // 1001.
    const Case cases[] = {
        {{u("Киносеть Север")}, u("(10)"), true, false, false, {1000, 1001}},
        {{u("Одиночный")}, u("(-1, 20)"), false, true, false, {2000}},
        {{u("Киносеть Север"), u("Кинотеатр в сети")}, u("(10, 11)"), true, true, false, {1000, 1001}},
        {{u("Одиночный"), u("Малый")}, u("(-1, 20, 200)"), false, true, true, {2000}},
        {{u("Киносеть Север"), u("Кинотеатр в сети"), u("Большой")}, u("(10, 11, 100)"), true, true, true,
         {1000, 1001}},
        {{u("Одиночный"), u("Малый"), u("05.03.2026")},
         u("(-1, 20, 200, timestamp'05.03.2026 00:00:00.000', timestamp'05.03.2026 23:59:59.999')"), false,
         true, true, {2000}},
        {{u("Киносеть Север"), u("Кинотеатр в сети"), u("Большой"), u("06.03.2026")},
         u("(10, 11, 100, timestamp'06.03.2026 00:00:00.000', timestamp'06.03.2026 23:59:59.999')"), true,
         true, true, {1001}},
    };
    for (const Case& c : cases) {
        // The trace labels any failure with the node's caption path, so a failing case among the
        // seven is identifiable.
        SCOPED_TRACE(c.path.join(u(" / ")).toStdString());
        select(w, node(w, c.path));
        // Comparing the recorded SQL text checks the exact arguments sent to the database, not
        // just the rows that came back.
        EXPECT_EQ(w->lastSeansSQL(), seans + c.args);
        EXPECT_EQ(w->lastXmlSQL(), docs + c.args);
        // Which cards are filled depends on the level: the holding card only on nodes under a
        // holding, the organisation card from cinema level down, and the room card from room level
        // down.
        EXPECT_EQ(w->HoldingGrid()->hasNode(), c.holdingCard);
        EXPECT_EQ(w->OrgGrid()->hasNode(), c.orgCard);
        EXPECT_EQ(w->RoomGrid()->hasNode(), c.roomCard);
        EXPECT_EQ(seansIDs(w), c.seances);
    }
}

// Each filter at each of the seven kinds of node lists exactly the seances and documents of
// that node: a second room, a seance in the last millisecond of a day and one at the first of
// the next, and sent and unsent documents in every branch tell the scopes apart.
TEST_F(WindowTest, EachFilterAtEachNodeListsExactlyItsRows)
{
    // These rows separate the scopes. Room 101 is a second room in cinema 11. Seance 1002 falls in
    // the last millisecond of 5 March and seance 1003 at the first instant of 6 March, so the day
    // bounds are tested at both ends. Seance 2001 gives the lone cinema a second day. Documents
    // 5005 (unsent), 5006 and 5007 (sent) add both kinds to each branch.
    const char* extra[] = {
        "insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (101, 11, 'Второй зал', 5, 5)",
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(1002, 101, '2026-03-05 23:59:59.999', 'Фильм В', '333000333')",
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(1003, 100, '2026-03-06 00:00:00', 'Фильм Г', '444000444')",
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(2001, 200, '2026-03-06 10:00:00', 'Утро', '555000555')",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML) values "
        "(5005, 1002, '2026-03-06 00:30:00', 'zvn_7_20260306_003000000.xml', 'e')",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML, SEND_DATE, RESULT_DATE) values "
        "(5006, 1003, '2026-03-06 01:00:00', 'zvn_7_20260306_010000000.xml', 'f', '2026-03-06 02:00:00', "
        "'2026-03-06 02:00:05')",
        "insert into XML_FILES (SEND_ID, SEANS_ID, XML_DATE, XMLNAME, XML, SEND_DATE, RESULT_DATE) values "
        "(5007, 2001, '2026-03-06 11:00:00', 'zvn_9_20260306_110000000.xml', 'g', '2026-03-06 11:05:00', "
        "'2026-03-06 11:05:05')",
    };
    // The rows are inserted before the window opens, so its first reads already include them.
    for (const char* sql : extra)
        tdb->exec(u(sql));
    TSendRecive* w = open();

    using Ids = std::vector<int>;
    struct Case {
        QStringList path;
        std::vector<long long> seances;
        Ids all, sent, unsent;
    };
    const QString net = u("Киносеть Север"), netCinema = u("Кинотеатр в сети"), free = u("Одиночный");
    // The vectors fix both the rows and the window's order. For example, at the holding, seance
    // 1002 (5 March, 23:59:59.999) lists before 1003 (6 March, 00:00:00). Under the second room,
    // the 05.03.2026 day keeps 1002, which shows the upper bound is inclusive.
    const Case cases[] = {
        {{net}, {1000, 1002, 1003, 1001}, {5002, 5001, 5005, 5006, 5003}, {5002, 5006, 5003}, {5001, 5005}},
        {{net, netCinema}, {1000, 1002, 1003, 1001}, {5002, 5001, 5005, 5006, 5003}, {5002, 5006, 5003},
         {5001, 5005}},
        {{net, netCinema, u("Большой")}, {1000, 1003, 1001}, {5002, 5001, 5006, 5003}, {5002, 5006, 5003}, {5001}},
        {{net, netCinema, u("Второй зал")}, {1002}, {5005}, {}, {5005}},
        {{net, netCinema, u("Большой"), u("05.03.2026")}, {1000}, {5002, 5001}, {5002}, {5001}},
        {{net, netCinema, u("Большой"), u("06.03.2026")}, {1003, 1001}, {5006, 5003}, {5006, 5003}, {}},
        {{net, netCinema, u("Второй зал"), u("05.03.2026")}, {1002}, {5005}, {}, {5005}},
        {{free}, {2000, 2001}, {5004, 5007}, {5007}, {5004}},
        {{free, u("Малый")}, {2000, 2001}, {5004, 5007}, {5007}, {5004}},
        {{free, u("Малый"), u("05.03.2026")}, {2000}, {5004}, {}, {5004}},
        {{free, u("Малый"), u("06.03.2026")}, {2001}, {5007}, {5007}, {}},
    };
    // The pointer-to-member picks which expected document list applies to a filter, so one case
    // table serves all three filters.
    struct Filter {
        QAction* action;
        const char* name;
        Ids Case::*docs;
    };
    const Filter filters[] = {{w->DM().actnAllXML, "all", &Case::all},
                              {w->DM().actnOnlySendXML, "sent", &Case::sent},
                              {w->DM().actnOnlyNotSendXML, "not sent", &Case::unsent}};
    // Each filter is triggered once, and then every node is visited again. This shows that a node
    // change keeps applying the checked filter instead of falling back to a default.
    for (const Filter& f : filters) {
        f.action->trigger();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.path.join(u(" / ")).toStdString());
            select(w, node(w, c.path));
            EXPECT_EQ(seansIDs(w), c.seances);
            // c.*f.docs reads the all, sent or not-sent column of the current case, according to
            // the filter.
            EXPECT_EQ(docIDs(w), c.*f.docs);
        }
    }
}

// The checked filter picks the document family at every level.
TEST_F(WindowTest, TheFilterPicksTheDocumentFamily)
{
    TSendRecive* w = open();
    const QModelIndex day = node(w, {u("Одиночный"), u("Малый"), u("05.03.2026")});
    const QModelIndex cinema = node(w, {u("Одиночный")});
    struct Case {
        QAction* filter;
        const char* proc;
    };
    const Case cases[] = {{w->DM().actnAllXML, "GET_ALL_XML"},
                          {w->DM().actnOnlySendXML, "GET_SEND_XML"},
                          {w->DM().actnOnlyNotSendXML, "GET_NOT_SEND_XML"}};
    // The filter is triggered before each selection, so the recorded SQL comes from the node
    // change with that filter in force.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proc);
        c.filter->trigger();
        select(w, day);
        EXPECT_TRUE(w->lastXmlSQL().endsWith(
            u(c.proc) + u("(-1, 20, 200, timestamp'05.03.2026 00:00:00.000', timestamp'05.03.2026 23:59:59.999')")));
        select(w, cinema);
        // The leading " from " requires the checked procedure to appear as the whole name in the
        // query's from clause, at cinema level with its two arguments.
        EXPECT_TRUE(w->lastXmlSQL().endsWith(u(" from ") + u(c.proc) + u("(-1, 20)")));
    }
}

TEST_F(WindowTest, TreeReadsChildrenAtEveryExpansion)
{
    TSendRecive* w = open();
    // Row 0 of the root is the holding, whose one cinema has not yet been read.
    const QModelIndex holding = w->treeRows()->index(0, 0);
    // The expand button is reported before any children are read, so the model decides it without
    // loading them.
    EXPECT_TRUE(w->treeRows()->hasChildren(holding));
    EXPECT_EQ(w->treeRows()->rowCount(holding), 0); // nothing read before the expansion
    w->RecTree()->expand(holding);
    ASSERT_EQ(w->treeRows()->rowCount(holding), 1);
    const QModelIndex cinema = w->treeRows()->index(0, 0, holding);
    // Level counts depth from the root. LevelType 1 marks a cinema, here one directly under a
    // holding.
    EXPECT_EQ(w->treeRows()->rec(cinema)->Level, 1);
    EXPECT_EQ(w->treeRows()->rec(cinema)->LevelType, 1);

    // A cinema added meanwhile appears at the next expansion; the collapse freed the children.
    tdb->exec(u("insert into ORG (ORGID, ORG_NAME, ORG_TYPE, PARENT_ORG) values (12, 'Новый', 'h', null)"));
    // Org 13 sits under holding 10, so it is what the next expansion adds. Org 12 is a new root
    // holding and appears only when the root list is read again.
    tdb->exec(u("insert into ORG (ORGID, ORG_NAME, ORG_TYPE, PARENT_ORG) values (13, 'Второй в сети', 'k', 10)"));
    // Collapsing discards the children, so rowCount drops to 0 while the expand button stays.
    w->RecTree()->collapse(holding);
    EXPECT_EQ(w->treeRows()->rowCount(holding), 0);
    EXPECT_TRUE(w->treeRows()->hasChildren(holding));
    w->RecTree()->expand(holding);
    // Two children: the original cinema 11 plus the new cinema 13.
    EXPECT_EQ(w->treeRows()->rowCount(holding), 2);

    // A holding without cinemas and a room without seances have no expand button; a day never.
    w->GetOrgList(-1);
    // After GetOrgList(-1) the root list is re-read and holds three rows. Row 1 is holding 12.
    ASSERT_EQ(w->treeRows()->rowCount(), 3); // by identifier: 10, 12, 20
    // Holding 12 has no cinemas, so it gets no expand button.
    EXPECT_FALSE(w->treeRows()->hasChildren(w->treeRows()->index(1, 0)));
    // The room is added before the lone cinema is expanded, so the read at expansion sees both of
    // its rooms.
    tdb->exec(u("insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (201, 20, 'Пустой', 1, 1)"));
    const QModelIndex free = w->treeRows()->index(2, 0);
    w->RecTree()->expand(free);
    // Row 0 is the room with seeded seances and row 1 is the new room with none, so only row 0 can
    // expand.
    ASSERT_EQ(w->treeRows()->rowCount(free), 2);
    EXPECT_TRUE(w->treeRows()->hasChildren(w->treeRows()->index(0, 0, free)));
    EXPECT_FALSE(w->treeRows()->hasChildren(w->treeRows()->index(1, 0, free)));
    const QModelIndex room = w->treeRows()->index(0, 0, free);
    w->RecTree()->expand(room);
    ASSERT_EQ(w->treeRows()->rowCount(room), 1);
    const QModelIndex day = w->treeRows()->index(0, 0, room);
    EXPECT_EQ(day.data().toString(), u("05.03.2026"));
    EXPECT_FALSE(w->treeRows()->hasChildren(day));
    // The day sits two levels below the root, because its cinema is itself a root row. LevelType 3
    // marks a day, which never has children.
    EXPECT_EQ(w->treeRows()->rec(day)->Level, 2);
    EXPECT_EQ(w->treeRows()->rec(day)->LevelType, 3);
}

// At the root only "h" makes a holding; under a holding every row is a cinema.
TEST_F(WindowTest, OnlyTypeHMakesAHolding)
{
    // An upper-case 'H' and an empty type both come out as cinemas at the root, so the holding
    // test matches the exact lower-case value.
    tdb->exec(u("insert into ORG (ORGID, ORG_NAME, ORG_TYPE) values (30, 'Заглавная', 'H')"));
    tdb->exec(u("insert into ORG (ORGID, ORG_NAME, ORG_TYPE) values (31, 'Пустой тип', '')"));
    TSendRecive* w = open();
    // Four root rows in identifier order: 10, 20, 30 and 31. Rows 2 and 3 are the two new
    // organisations, and row 0 stays the only holding.
    ASSERT_EQ(w->treeRows()->rowCount(), 4);
    EXPECT_EQ(w->treeRows()->rec(w->treeRows()->index(0, 0))->LevelType, 0);
    EXPECT_EQ(w->treeRows()->rec(w->treeRows()->index(2, 0))->LevelType, 1);
    EXPECT_EQ(w->treeRows()->rec(w->treeRows()->index(3, 0))->LevelType, 1);
}

TEST_F(WindowTest, EmptyDatabaseLeavesEverythingEmpty)
{
    // With no organisations the tree is empty. No node becomes current, no card is filled, and no
    // list query is ever run.
    tdb->exec(u("delete from ORG"));
    TSendRecive* w = open();
    EXPECT_EQ(w->treeRows()->rowCount(), 0);
    EXPECT_FALSE(w->RecTree()->currentIndex().isValid());
    EXPECT_FALSE(w->HoldingGrid()->hasNode());
    EXPECT_EQ(w->seansRows()->rowCount(), 0);
    EXPECT_EQ(w->sendRows()->rowCount(), 0);
    EXPECT_TRUE(w->lastSeansSQL().isEmpty());
}

TEST_F(WindowTest, CheckBoxesOnlyOnUnsentDocumentsWhileAnyRowCanBeTicked)
{
    TSendRecive* w = open();
    // The action's handler is called directly, so all three documents are listed.
    w->DM().actnAllXMLExecute();
    postpad::TSendListModel& rows = *w->sendRows();
    ASSERT_EQ(docIDs(w), (std::vector<int>{5002, 5001, 5003}));
    // Only row 1 (document 5001) is unsent. The box, the check-state data and the checkable flag
    // must agree on every row.
    const bool box[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.hasBox(i), box[i]);
        EXPECT_EQ(rows.index(i, 0).data(Qt::CheckStateRole).isValid(), box[i]);
        EXPECT_EQ(bool(rows.flags(rows.index(i, 0)) & Qt::ItemIsUserCheckable), box[i]);
    }
    // The bulk action ticks every row, the sent ones too, without giving them a box.
    w->DM().actnCheckAllXML->trigger();
    // Ticks are kept apart from boxes, so the bulk action ticks the sent rows 0 and 2 as well.
    EXPECT_EQ(rows.checkedRows(), (std::vector<int>{0, 1, 2}));
    // Row 0 is ticked, yet it still reports no check state, because the view shows state only
    // where there is a box.
    EXPECT_FALSE(rows.index(0, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(rows.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The operator cannot tick a row without a box.
    EXPECT_FALSE(rows.setData(rows.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(rows.isChecked(0));
    // Inverting twice gives the first ticks back.
    rows.setChecked(2, false);
    w->DM().actnInvertCheckXML->trigger();
    EXPECT_EQ(rows.checkedRows(), (std::vector<int>{2}));
    w->DM().actnInvertCheckXML->trigger();
    EXPECT_EQ(rows.checkedRows(), (std::vector<int>{0, 1}));
    // Selecting every row first shows that un-ticking all also clears the grid's selection.
    w->SendGrid()->selectAll();
    w->DM().actnUnCheckAllXML->trigger();
    EXPECT_TRUE(rows.checkedRows().empty());
    EXPECT_FALSE(w->SendGrid()->selectionModel()->hasSelection());
}

TEST_F(WindowTest, DocumentRowColoursAndTexts)
{
    TSendRecive* w = open();
    w->DM().actnAllXMLExecute();
    postpad::TSendListModel& rows = *w->sendRows();
    ASSERT_EQ(rows.rowCount(), 3);
    // Column 1 carries the status colour. The rows are 5002 (sent), 5001 (unsent) and 5003 (sent
    // with errors).
    auto colour = [&](int row) { return rows.index(row, 1).data(Qt::ForegroundRole).value<QColor>(); };
    EXPECT_EQ(colour(0), QColor(0, 128, 0)); // sent, no errors
    EXPECT_EQ(colour(1), QColor(0, 0, 0));   // not sent
    EXPECT_EQ(colour(2), QColor(255, 0, 0)); // sent with errors
    EXPECT_EQ(rows.index(1, 1).data().toString(), u("zvn_7_20260305_230001250.xml"));
    // Dates are shown as day.month.year with milliseconds. Empty date fields show as an empty
    // string rather than a placeholder.
    EXPECT_EQ(rows.index(1, 3).data().toString(), u("05.03.2026 23:00:01.250"));
    EXPECT_EQ(rows.index(1, 5).data().toString(), QString()); // never packed
    EXPECT_EQ(rows.index(1, 6).data().toString(), QString()); // never sent
    EXPECT_EQ(rows.index(2, 6).data().toString(), u("06.03.2026 22:10:00.000"));
    EXPECT_EQ(rows.index(2, 7).data().toString(), u("2"));

    // A sent document with an error count keeps it red even when its send date is odd.
    postpad::TSendRec odd;
    // TextColor is a static that works on a bare record, so the colour rule can be checked without
    // a model. A non-zero error count wins here.
    odd.SendDate = zv::EncodeDateTime(1899, 1, 1, 0, 0, 0, 1);
    odd.ErrCount = 1;
    EXPECT_EQ(postpad::TSendListModel::TextColor(odd), QColor(255, 0, 0));
}

TEST_F(WindowTest, SeanceRowTexts)
{
    TSendRecive* w = open();
    // Root row 1 is the lone cinema, whose single seance fills the list.
    w->RecTree()->selectionModel()->setCurrentIndex(w->treeRows()->index(1, 0),
                                                    QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(w->seansRows()->rowCount(), 1);
    const QAbstractItemModel& m = *w->seansRows();
    EXPECT_EQ(m.index(0, 1).data().toString(), u("Ночь кино"));
    EXPECT_EQ(m.index(0, 2).data().toString(), u("05.03.2026 20:15:00"));
    // Column 6 shows money with a comma decimal separator and two places.
    EXPECT_EQ(m.index(0, 6).data().toString(), u("0,00"));
    // Seance rows always carry a check box, unticked when first read.
    EXPECT_EQ(m.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The non-stop seance keeps its films for the document.
    const zv::TSeansRec& s = w->seansRows()->rec(0);
    EXPECT_EQ(s.FilmCount, 2);
    ASSERT_TRUE(s.NonStop);
    ASSERT_EQ(s.NonStop->size(), 2u);
    EXPECT_EQ((*s.NonStop)[0].FilmName, u("Первый"));
    EXPECT_EQ((*s.NonStop)[1].PUNumber, u("N2"));
    // For this row the date and time fields hold the same value.
    EXPECT_EQ(s.SeansDate, s.SeansTime);
}

TEST_F(WindowTest, ChoosingASeanceHighlightsItsDocumentsWithoutTouchingTicks)
{
    TSendRecive* w = open();
    w->DM().actnAllXMLExecute();
    ASSERT_EQ(docIDs(w), (std::vector<int>{5002, 5001, 5003}));
    // Row 2 (document 5003) is ticked and selected first, so the test can show that choosing a
    // seance replaces the selection but leaves the ticks alone.
    w->sendRows()->setChecked(2, true);
    w->SendGrid()->selectionModel()->select(w->sendRows()->index(2, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Seance 1000 (first row) has documents 5002 and 5001.
    w->SeansGrid()->selectionModel()->setCurrentIndex(w->seansRows()->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    QItemSelectionModel* sel = w->SendGrid()->selectionModel();
    // Rows 0 and 1 are documents 5002 and 5001, both belonging to seance 1000. Row 2 is dropped
    // from the selection.
    EXPECT_TRUE(sel->isRowSelected(0, {}));
    EXPECT_TRUE(sel->isRowSelected(1, {}));
    EXPECT_FALSE(sel->isRowSelected(2, {}));
    EXPECT_EQ(w->sendRows()->checkedRows(), (std::vector<int>{2}));
    // Called directly with seance row 1 (seance 1001), whose only document is 5003 in row 2. The
    // selection moves there alone.
    w->SeansGridChange(1);
    EXPECT_EQ(sel->selectedRows().size(), 1);
    EXPECT_TRUE(sel->isRowSelected(2, {}));
}

TEST_F(WindowTest, FilterKeysAreNormalisedAtTheFirstActivation)
{
    // The keys are written before the window opens, because it reads them when it is created.
    zv::TIniFile ini(settings());
    ini.WriteString(u("Filter"), u("All"), u("true"));
    ini.WriteString(u("Filter"), u("Send"), u("True")); // not "true": counts as unchecked
    ini.WriteString(u("Filter"), u("NotSend"), u("true"));
    TSendRecive* w = open();
    // Before activation the actions mirror the keys as written. "True" is not "true", so All and
    // NotSend are both checked at once.
    EXPECT_TRUE(w->DM().actnAllXML->isChecked());
    EXPECT_FALSE(w->DM().actnOnlySendXML->isChecked());
    EXPECT_TRUE(w->DM().actnOnlyNotSendXML->isChecked());
    // The first activation leaves exactly one filter. Here All wins over NotSend: button 0 is
    // checked, the file is rewritten with one "true", and the documents are re-read with
    // GET_ALL_XML for holding 10.
    activate(w);
    EXPECT_TRUE(w->IsActivated);
    EXPECT_EQ(w->rgShowItems()->checkedId(), 0);
    EXPECT_TRUE(w->DM().actnAllXML->isChecked());
    EXPECT_FALSE(w->DM().actnOnlyNotSendXML->isChecked());
    EXPECT_EQ(ini.ReadString(u("Filter"), u("All"), {}), u("true"));
    EXPECT_EQ(ini.ReadString(u("Filter"), u("Send"), {}), u("false"));
    EXPECT_EQ(ini.ReadString(u("Filter"), u("NotSend"), {}), u("false"));
    EXPECT_TRUE(w->lastXmlSQL().contains(u("from GET_ALL_XML(10)")));
    EXPECT_EQ(docIDs(w), (std::vector<int>{5002, 5001, 5003}));

    // Later activations do nothing.
    w->DM().actnOnlySendXMLExecute();
    activate(w);
    EXPECT_EQ(w->rgShowItems()->checkedId(), 0); // the menu's filter does not move the group
    EXPECT_TRUE(w->DM().actnOnlySendXML->isChecked());
}

// Each filter key the window opens with lists exactly its documents once the window is
// first activated.
TEST_F(WindowTest, EachFilterKeyListsExactlyItsDocuments)
{
    struct Case {
        const char* key; // the one key set to "true"; none: no keys
        // The button id expected to be checked after activation, or -1 when none is.
        int item;
        std::vector<int> docs;
    } cases[] = {
        {"All", 0, {5002, 5001, 5003}},
        {"Send", 1, {5002, 5003}},
        {"NotSend", 2, {5001}},
        {nullptr, -1, {5001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no keys");
        // Removing the file means each case starts from its own keys only. The no-keys case opens
        // with no file at all.
        QFile::remove(settings());
        if (c.key) {
            zv::TIniFile ini(settings());
            // All three keys are written, with exactly one of them "true".
            for (const char* k : {"All", "Send", "NotSend"})
                ini.WriteString(u("Filter"), u(k), std::strcmp(k, c.key) == 0 ? u("true") : u("false"));
        }
        TSendRecive* w = open();
        activate(w);
        EXPECT_EQ(w->rgShowItems()->checkedId(), c.item);
        EXPECT_EQ(docIDs(w), c.docs);
        // The window is closed and deferred deletions are processed, so the next case opens a
        // fresh window without the previous one still alive.
        w->close();
        flushDeletes();
    }
}

TEST_F(WindowTest, NoFilterKeysLeaveTheGroupEmptyAndShowUnsent)
{
    TSendRecive* w = open();
    EXPECT_FALSE(w->DM().actnOnlyNotSendXML->isChecked());
    activate(w);
    EXPECT_EQ(w->rgShowItems()->checkedId(), -1);
    EXPECT_TRUE(w->lastXmlSQL().contains(u("from GET_NOT_SEND_XML(10)")));
    // With no keys, opening and activating never create the settings file.
    EXPECT_FALSE(QFile::exists(settings()));
}

TEST_F(WindowTest, ChoosingAnItemWritesTheKeysAndReloads)
{
    TSendRecive* w = open();
    activate(w);
    // Button 1 is the sent filter. Clicking it writes all three keys and reloads the document
    // list.
    w->rgShowItems()->button(1)->click();
    const postpad::TFilterKeys keys = postpad::ReadFilterKeys(settings());
    EXPECT_FALSE(keys.All);
    EXPECT_TRUE(keys.Send);
    EXPECT_FALSE(keys.NotSend);
    EXPECT_EQ(docIDs(w), (std::vector<int>{5002, 5003}));
    // The menu switches the filter without moving the group; clicking the selected item
    // again applies its filter once more.
    w->DM().actnAllXML->trigger();
    EXPECT_EQ(docIDs(w), (std::vector<int>{5002, 5001, 5003}));
    EXPECT_EQ(w->rgShowItems()->checkedId(), 1);
    // Clicking the button that is already checked still re-applies its filter. It also checks its
    // menu action and unchecks the others.
    w->rgShowItems()->button(1)->click();
    EXPECT_EQ(docIDs(w), (std::vector<int>{5002, 5003}));
    EXPECT_TRUE(w->DM().actnOnlySendXML->isChecked());
    EXPECT_FALSE(w->DM().actnAllXML->isChecked());

    // The next window opens with that filter.
    TSendRecive* next = open();
    EXPECT_TRUE(next->DM().actnOnlySendXML->isChecked());
}

TEST_F(WindowTest, ComponentsCarryTheirNames)
{
    TSendRecive* w = open();
    // findChild searches the window's descendants by objectName, so each listed widget must carry
    // exactly this name.
    for (const char* name : {"RecTree", "SeansGrid", "SendGrid", "rgShow", "HoldingGrid", "OrgGrid", "RoomGrid",
                             "XmlMeter", "AdvToolBar1", "AdvToolBarButton1", "AdvToolBarButton2", "AdvPanel1",
                             "AdvPanel2", "AdvPanel3", "AdvPanel4", "AdvSplitter1", "AdvSplitter2",
                             "AdvGroupBox1", "AdvGroupBox2", "AdvGroupBox3", "AdvGroupBox4", "AdvDockPanel1"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // The actions are looked up the same way, so each must be a child of the window with this
    // name.
    for (const char* name : {"actnDocForge", "actnSendXML", "actnDelXML", "actnCheckAll", "actnUnCheckAll",
                             "actnInvertCheck", "actnCheckAllXML", "actnUnCheckAllXML", "actnInvertCheckXML",
                             "actnAllXML", "actnOnlySendXML", "actnOnlyNotSendXML", "actnTestSend",
                             "actnUnloadToFile"})
        EXPECT_NE(w->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(WindowTest, SeanceTicksAreTheirOwn)
{
    // Seance ticks are stored apart from document ticks. Ticking every seance leaves the document
    // list unticked.
    TSendRecive* w = open();
    postpad::TSeansListModel& rows = *w->seansRows();
    ASSERT_EQ(rows.rowCount(), 2);
    w->DM().actnCheckAll->trigger();
    EXPECT_EQ(rows.checkedRows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(w->sendRows()->checkedRows().empty());
    w->DM().actnInvertCheck->trigger();
    EXPECT_TRUE(rows.checkedRows().empty());
    // Every seance row has a box, so setData accepts the tick and returns true.
    EXPECT_TRUE(rows.setData(rows.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rows.checkedRows(), (std::vector<int>{1}));
    w->DM().actnUnCheckAll->trigger();
    EXPECT_TRUE(rows.checkedRows().empty());
}

} // namespace
} // namespace sendtest

namespace sendtest {
namespace {

// Closing reports the window's ref to the host exactly once. No message box is shown, and no MDI
// subwindow is left.
TEST_F(SendTest, ClosingCallsBackWithoutAsking)
{
    TSendRecive* w = open();
    // The ref is taken before closing, because the window is deleted once deferred deletions run.
    const TWindowRef ref = w->ref();
    w->close();
    flushDeletes();
    ASSERT_EQ(zvtest::FakeHost::closed().size(), 1u);
    EXPECT_EQ(zvtest::FakeHost::closed().front(), ref);
    EXPECT_TRUE(zv::MessageBox::shown().empty());
    EXPECT_TRUE(host->mdiArea()->subWindowList().isEmpty());
}

} // namespace
} // namespace sendtest

namespace sendtest {
namespace {

// A read that fails goes to the host's error display; the window stays usable.
TEST_F(SendTest, AFailedReadIsShownAndTheWindowStays)
{
    TSendRecive* w = open();
    // Closing the connection makes the next read fail.
    tdb->db.close();
    // Selecting the lone cinema triggers the reads that now fail. One error message reaches the
    // host, and the read transaction is not left active afterwards.
    w->RecTree()->selectionModel()->setCurrentIndex(w->treeRows()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown().front().kind, zv::TMsgKind::Error);
    EXPECT_TRUE(w->OrgGrid()->hasNode()); // the cards were set before the lists were read
    EXPECT_FALSE(w->trRead()->active());
}

} // namespace
} // namespace sendtest

namespace sendtest {
namespace {

// The seance panel's height must equal half the group box height, by integer division, minus 3.
// For example, a box of 600 gives 297. This is checked at one wide size and one tall size.
TEST_F(SendTest, TheSeanceListTakesHalfTheGroupLessThree)
{
    TSendRecive* w = open();
    for (const QSize size : {QSize(1100, 700), QSize(900, 1000)}) {
        w->resize(size);
        // Pending events are processed so the layout has applied the resize before the heights are
        // read.
        QCoreApplication::processEvents();
        const QWidget* box = w->findChild<QWidget*>(QStringLiteral("AdvGroupBox2"));
        const QWidget* seances = w->findChild<QWidget*>(QStringLiteral("AdvPanel3"));
        ASSERT_TRUE(box && seances);
        EXPECT_EQ(seances->height(), box->height() / 2 - 3) << size.height();
    }
}

} // namespace
} // namespace sendtest
