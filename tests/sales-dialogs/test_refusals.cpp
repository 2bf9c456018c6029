// Changes the database refuses: whatever the record and however the database says no, the
// window's tree, the records in memory and the cards keep what they showed, the database
// keeps its rows, and the operator reads the database's reason.
#include "actions_fixture.h"

#include <QImage>
#include <QTest>

namespace {

// Every field is joined with '|', so any changed value changes the string.
QString Text(const zv::TOrgRec& r)
{
    return QStringList{QString::number(r.OrgID), r.OGRN, r.OrgName, r.Mail, QString::number(r.Cod),
                       r.Password, r.Address, r.OrgType, QString::number(r.ParentID)}
        .join(QLatin1Char('|'));
}

QString Text(const zv::TRoomRec& r)
{
    return QStringList{QString::number(r.RoomID), r.RoomName, QString::number(r.LineX),
                       QString::number(r.LineY), QString::number(r.Places)}
        .join(QLatin1Char('|'));
}

// The card is described by whichever record it holds, org, room or seance in that order, and
// "empty" if it holds none.
QString Text(const zv::TRecordCard* card)
{
    if (const zv::TOrgRec* o = card->org())
        return Text(*o);
    if (const zv::TRoomRec* r = card->room())
        return Text(*r);
    if (const zv::TSeansRec* s = card->seans())
        return QString::number(s->SeansID) + QLatin1Char('|') + s->FilmName;
    return QStringLiteral("empty");
}

// Every loaded node's text and record, depth first, indented by depth.
void Walk(QTreeWidgetItem* item, int depth, QStringList& out)
{
    // "+ " marks an expanded node and "- " a collapsed one, so the expansion state is compared
    // too.
    QString line = QString(depth * 2, QLatin1Char(' ')) + (item->isExpanded() ? u("+ ") : u("- ")) + item->text(0);
    // Only items that NodeItem maps to a node add their org or room record to the line.
    if (sales::TOrgTreeItem* n = sales::NodeItem(item)) {
        if (n->org())
            line += QStringLiteral(" {") + Text(*n->org()) + QLatin1Char('}');
        if (n->room())
            line += QStringLiteral(" {") + Text(*n->room()) + QLatin1Char('}');
    }
    out << line;
    for (int i = 0; i < item->childCount(); ++i)
        Walk(item->child(i), depth + 1, out);
}

// What the operator sees and what the database holds.
struct TState {
    // tree holds the walked lines, current the selected node's text, cards and pictures the four
    // record cards as text and pixels, and rows one aggregate per table.
    QStringList tree;
    QString current;
    QStringList cards;
    QList<QImage> pictures;
    QStringList rows;
};

// The shared fixture is widened so the free functions in the case tables can register dialog
// handlers and reach the window.
class Refusals : public StructureActions {
public:
    using StructureActions::whenShown;
    TInputSeansData* window() const { return w; }

protected:
    // `action` opens dialog D, which `fill` edits before its Ok is pressed.
    template <class D, class Fill> void editWithOk(QAction* action, const Fill& fill)
    {
        whenShown<D>([fill](D& d) {
            fill(d);
            d.btnOk->click();
        });
        action->trigger();
    }

    TState state()
    {
        TState s;
        for (int i = 0; i < w->OrgTree()->topLevelItemCount(); ++i)
            Walk(w->OrgTree()->topLevelItem(i), 0, s.tree);
        s.current = current() ? current()->text(0) : QString();
        for (zv::TRecordCard* card : {w->HoldingGrid(), w->OrgGrid(), w->RoomGrid(), w->SeansGrid()}) {
            s.cards << Text(card);
            // grab renders the card to pixels, so something painted differently is caught even
            // when the record text is the same.
            s.pictures << card->grab().toImage();
        }
        // Firebird's list() joins each table's rows in key order through the ordered subselect;
        // coalesce shows a null parent as '-'. The last query only counts the non-stop films.
        for (const char* sql :
             {"select list(ORGID||'|'||OGRN||'|'||ORG_NAME||'|'||ADDRESS||'|'||EMAIL||'|'||COD_ORG||'|'||PSW"
              "||'|'||ORG_TYPE||'|'||coalesce(PARENT_ORG, '-'), ';') from (select * from ORG order by ORGID)",
              "select list(ROOMID||'|'||ORG_ID||'|'||ROOM_NAME||'|'||LINEX||'|'||LINEY, ';') "
              "from (select * from ROOMS order by ROOMID)",
              "select list(SEANS_ID||'|'||ROOM_ID||'|'||SEANS_DATE||'|'||FILM_NAME, ';') "
              "from (select * from SEANSES order by SEANS_ID)",
              "select count(*) from NON_STOP_FILMS"})
            s.rows << scalar(u(sql));
        return s;
    }
    void expectSame(const TState& before)
    {
        const TState after = state();
        // The lists are joined into std::string so a difference is printed line by line.
        const auto text = [](const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); };
        EXPECT_EQ(text(after.tree), text(before.tree));
        EXPECT_EQ(after.current.toStdString(), before.current.toStdString());
        EXPECT_EQ(text(after.cards), text(before.cards));
        // The loop runs over the snapshot taken before; both snapshots hold the same four cards.
        for (int i = 0; i < before.pictures.size(); ++i)
            EXPECT_TRUE(after.pictures[i] == before.pictures[i]) << "card " << i << " is painted otherwise";
        EXPECT_EQ(text(after.rows), text(before.rows));
        // A refused change must also leave the write transaction closed.
        EXPECT_FALSE(tdb->trWrite.active());
    }
};

// Node paths from the top of the tree: a seance inside a holding, and one whose cinema is outside
// any holding.
const QStringList kNetSeance{u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")};
const QStringList kFreeSeance{u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")};

// ---- edits ----

enum class TKind { Holding, Cinema, Room };

struct TEditCase {
    const char* name;
    TKind kind;
    QStringList selected;      // the node selected: the edit takes its holding, cinema or room
    // nullptr means the value itself is refused, for example an e-mail or name longer than its
    // column.
    const char* refusal;       // SQL that makes the database say no, or nothing
    std::function<void(sales::TOrgEditBlock&)> org; // the operator's changes of an organisation
    std::function<void(TRoom&)> room;               // of a room
    const char* reason;        // part of what the operator reads
};

void OtherOrgFields(sales::TOrgEditBlock& e)
{
    e.edtOrgName->setText(u("Другое имя"));
    e.edtOrgAddr->setText(u("Другой адрес"));
    e.edtOGRN->setText(u("1027700000099"));
}

std::function<void(sales::TOrgEditBlock&)> OrgWith(std::function<void(sales::TOrgEditBlock&)> extra = {})
{
    return [extra](sales::TOrgEditBlock& e) {
        OtherOrgFields(e);
        if (extra)
            extra(e);
    };
}

std::function<void(TRoom&)> RoomWith(QString name)
{
    return [name](TRoom& d) {
        d.edtRoomName->setText(name);
        d.speLineX->setValue(7);
        d.speLineY->setValue(9);
    };
}

// Each trigger raises ZV_ERROR with a fixed text before any update, so the reason the operator
// reads can be matched.
const char* kOrgTrigger = "create trigger TEST_REFUSE for ORG active before update as begin "
                          "exception ZV_ERROR 'Изменение запрещено'; end";
const char* kRoomTrigger = "create trigger TEST_REFUSE for ROOMS active before update as begin "
                           "exception ZV_ERROR 'Изменение запрещено'; end";
// The unique indexes make a repeated code or room name fail as a duplicate.
const char* kUniqueCode = "create unique index TEST_UNIQUE_CODE on ORG (COD_ORG)";
const char* kUniqueRoom = "create unique index TEST_UNIQUE_ROOM on ROOMS (ORG_ID, ROOM_NAME)";

const char* kDuplicate = "Такая запись уже есть: значение должно быть уникальным.";

// A 40-character e-mail is longer than the 30 characters the refusal text names.
auto LongMail = [](sales::TOrgEditBlock& e) { e.edtEMail->setText(QString(40, QLatin1Char('m'))); };
// The codes given must already belong to another org in the fixture data, since a duplicate
// refusal is expected.
auto CodeOf = [](const char* code) { return [code](sales::TOrgEditBlock& e) { e.edtRegCode->setText(u(code)); }; };

// The root cinema case also fills in e-mail and password, which a cinema outside a holding must
// have before Ok is accepted.
const TEditCase kEdits[] = {
    {"HoldingByTrigger", TKind::Holding, kNetSeance, kOrgTrigger, OrgWith(), {}, "Изменение запрещено"},
    {"HoldingTooLongMail", TKind::Holding, kNetSeance, nullptr, OrgWith(LongMail), {}, "длиннее 30 символов"},
    {"HoldingDuplicateCode", TKind::Holding, kNetSeance, kUniqueCode, OrgWith(CodeOf("12")), {}, kDuplicate},
    {"CinemaByTrigger", TKind::Cinema, kNetSeance, kOrgTrigger, OrgWith(), {}, "Изменение запрещено"},
    {"CinemaTooLongMail", TKind::Cinema, kNetSeance, nullptr, OrgWith(LongMail), {}, "длиннее 30 символов"},
    {"CinemaDuplicateCode", TKind::Cinema, kNetSeance, kUniqueCode, OrgWith(CodeOf("5")), {}, kDuplicate},
    {"RootCinemaByTrigger", TKind::Cinema, kFreeSeance, kOrgTrigger,
     OrgWith([](sales::TOrgEditBlock& e) {
         e.edtEMail->setText(u("r@x.ru"));
         e.edtPassword->setText(u("pw"));
     }),
     {}, "Изменение запрещено"},
    {"RoomByTrigger", TKind::Room, kNetSeance, kRoomTrigger, {}, RoomWith(u("Другой зал")), "Изменение запрещено"},
    {"RoomTooLongName", TKind::Room, kNetSeance, nullptr, {}, RoomWith(QString(101, QChar(u'Я'))),
     "длиннее 100 символов"},
    {"RoomDuplicateName", TKind::Room, kFreeSeance, kUniqueRoom, {}, RoomWith(u("Пустой")), kDuplicate},
};

void PrintTo(const TEditCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedEdit : public Refusals, public ::testing::WithParamInterface<TEditCase> {};

// Install the refusal, select the node, take a snapshot, and then edit through the dialog so that
// Ok reaches the database.
TEST_P(RefusedEdit, KeepsTheNodeTheRecordTheCardAndTheRow)
{
    const TEditCase& c = GetParam();
    if (c.refusal)
        exec(c.refusal);
    QTreeWidgetItem* seance = node(w, c.selected);
    ASSERT_NE(seance, nullptr);
    select(seance);
    const TState before = state();
    zv::MessageBox::clearShown();
    switch (c.kind) {
    case TKind::Holding:
        editWithOk<THolding>(w->DM().actnEditHolding, [&](THolding& d) { c.org(d.Edits); });
        break;
    case TKind::Cinema:
        editWithOk<TOrg>(w->DM().actnEditOrg, [&](TOrg& d) { c.org(d.Edits); });
        break;
    case TKind::Room:
        editWithOk<TRoom>(w->DM().actnEditRoom, [&](TRoom& d) { c.room(d); });
        break;
    }
    // shownDialog confirms the action really opened the dialog; otherwise the unchanged state
    // would prove nothing.
    ASSERT_TRUE(shownDialog);
    // Exactly one box of Plain kind is shown, not the Error kind that the dialog's own checks use,
    // so it carries the database's reason.
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(zv::MessageBox::shown().back().kind, zv::TMsgKind::Plain);
    EXPECT_TRUE(lastMessage().contains(u(c.reason))) << lastMessage().toStdString();
    expectSame(before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- new records, deletions and holding membership ----

struct TChangeCase {
    const char* name;
    QStringList selected;
    const char* refusal;
    // The run functions below register the dialog's answers before they fire the action.
    std::function<void(Refusals&)> run; // the dialog's answers and the action
    bool asks;                          // a question, answered Yes, comes before the refusal
    const char* reason;
};

void PrintTo(const TChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* kNoInsertOrg = "create trigger TEST_REFUSE for ORG active before insert as begin "
                           "exception ZV_ERROR 'Добавление запрещено'; end";
const char* kNoInsertRoom = "create trigger TEST_REFUSE for ROOMS active before insert as begin "
                            "exception ZV_ERROR 'Добавление запрещено'; end";
const char* kNoInsertSeans = "create trigger TEST_REFUSE for SEANSES active before insert as begin "
                             "exception ZV_ERROR 'Добавление запрещено'; end";
const char* kNoDeleteOrg = "create trigger TEST_REFUSE for ORG active before delete as begin "
                           "exception ZV_ERROR 'Удаление запрещено'; end";
const char* kNoDeleteRoom = "create trigger TEST_REFUSE for ROOMS active before delete as begin "
                            "exception ZV_ERROR 'Удаление запрещено'; end";

std::function<void(Refusals&)> NewCinema(bool inHolding)
{
    return [inHolding](Refusals& t) {
        t.whenShown<TOrg>([inHolding](TOrg& d) {
            fillOrg(d.Edits, "Заря");
            if (inHolding) {
                d.chkIncHolding->click();
                d.cmbHolding->setCurrentIndex(d.cmbHolding->findText(u("Сеть")));
            }
            d.btnOk->click();
        });
        t.window()->DM().actnNewOrg->trigger();
    };
}

std::function<void(Refusals&)> NewRoom(const char* name)
{
    return [name](Refusals& t) {
        t.whenShown<TRoom>([name](TRoom& d) {
            d.edtRoomName->setText(u(name));
            d.speLineX->setValue(3);
            d.speLineY->setValue(4);
            d.btnOk->click();
        });
        t.window()->DM().actnAddRoom->trigger();
    };
}

// Trigger takes a pointer to one of TSalesPadDM's QAction members and fires it on the window's
// DM().
std::function<void(Refusals&)> Trigger(QAction* TSalesPadDM::*action)
{
    return [action](Refusals& t) { (t.window()->DM().*action)->trigger(); };
}

const TChangeCase kChanges[] = {
    {"NewHolding", kNetSeance, kNoInsertOrg,
     [](Refusals& t) {
         t.whenShown<THolding>([](THolding& d) {
             fillOrg(d.Edits, "Новая сеть");
             d.btnOk->click();
         });
         t.window()->DM().actnNewHolding->trigger();
     },
     false, "Добавление запрещено"},
    {"NewRootCinema", kNetSeance, kNoInsertOrg, NewCinema(false), false, "Добавление запрещено"},
    {"NewCinemaInAnOpenHolding", kNetSeance, kNoInsertOrg, NewCinema(true), false, "Добавление запрещено"},
    {"NewCinemaInAClosedHolding", {u("Ролан")}, kNoInsertOrg, NewCinema(true), false, "Добавление запрещено"},
    {"NewRoomInAnOpenCinema", kNetSeance, kNoInsertRoom, NewRoom("Третий"), false, "Добавление запрещено"},
    {"NewRoomInAClosedCinema", {u("Ролан")}, kNoInsertRoom, NewRoom("Третий"), false, "Добавление запрещено"},
    {"NewRoomDuplicateName", kFreeSeance, kUniqueRoom, NewRoom("Пустой"), false, kDuplicate},
    {"NewSeance", kNetSeance, kNoInsertSeans,
     [](Refusals& t) {
         t.whenShown<TNewSeans>([](TNewSeans& d) {
             d.dtSeansDate->setDateTime(QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC));
             d.edtFilmName->setText(u("Новый фильм"));
             d.btnOk->click();
         });
         t.window()->DM().actnNewSeans->trigger();
     },
     false, "Добавление запрещено"},
    {"DeleteHolding", kNetSeance, kNoDeleteOrg, Trigger(&TSalesPadDM::actnDelHolding), true, "Удаление запрещено"},
    {"DeleteCinema", kNetSeance, kNoDeleteOrg, Trigger(&TSalesPadDM::actnDelOrg), true, "Удаление запрещено"},
    {"DeleteRootCinema", kFreeSeance, kNoDeleteOrg, Trigger(&TSalesPadDM::actnDelOrg), true, "Удаление запрещено"},
    {"DeleteRoom", kNetSeance, kNoDeleteRoom, Trigger(&TSalesPadDM::actnDelRoom), true, "Удаление запрещено"},
    {"ExcludeFromHolding", kNetSeance, kOrgTrigger, Trigger(&TSalesPadDM::actnExclFromHolding), false,
     "Изменение запрещено"},
    {"IncludeIntoHolding", kFreeSeance, kOrgTrigger,
     [](Refusals& t) {
         t.whenShown<THList>([](THList& d) { d.btnOk->click(); });
         t.window()->DM().actnInclToHolding->trigger();
     },
     false, "Изменение запрещено"},
};

class RefusedChange : public Refusals, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(RefusedChange, LeavesTheTreeTheCardsAndTheRows)
{
    const TChangeCase& c = GetParam();
    // Every change case carries a refusal, so it is run without a null check.
    exec(c.refusal);
    QTreeWidgetItem* start = node(w, c.selected);
    ASSERT_NE(start, nullptr);
    select(start);
    const TState before = state();
    zv::MessageBox::clearShown();
    // Deletions first ask for confirmation, so Yes is queued before the action; that question is
    // the first of the two boxes counted.
    if (c.asks)
        zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    c.run(*this);
    ASSERT_EQ(zv::MessageBox::shown().size(), c.asks ? 2u : 1u);
    EXPECT_EQ(zv::MessageBox::shown().back().kind, zv::TMsgKind::Plain);
    EXPECT_TRUE(lastMessage().contains(u(c.reason))) << lastMessage().toStdString();
    expectSame(before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
