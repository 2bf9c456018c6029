/*
 * The data module of the sales window builds the actions with their drawn icons, the popup menus
 * and the menus merged into a child window, and runs the ticket commands against the active input
 * window. Each command looks up the active TInputSeansData child, works on its TGrid rows and runs
 * inside Guarded, so an exception reaches the application. Adding tickets reads the form counter
 * from the settings file and moves it on before any row is made. Saving, deleting and returning
 * write through the window's write transaction; afterwards RefreshSeansTotals reads the seance's
 * totals and copies them into the records shown for that seance. Queries are kept per slot and
 * rebuilt when the window's database changes.
 */
#include "sales/dmSalesPad.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "common/settings.h"
#include "sales/frmSalesPad.h"
#include "sales/salesData.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <chrono>

using namespace sales;

namespace {

QString u8(const char* s)
{
    // Captions in this file are UTF-8 literals, so they are converted with fromUtf8 rather than
    // taken as Latin-1.
    return QString::fromUtf8(s);
}

// The data module's action images, by index: 0 new, 1 delete, 2 edit, 3 save, 4 include in a
// holding, 5 exclude from a holding.
QIcon ActionEnabled(int index)
{
    // Each image is painted on a transparent 16 by 16 pixmap. An index outside 0..5 reaches
    // default and yields a fully transparent icon.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An arrow from `from` to `to` (horizontal), its head at `to`.
    const auto arrow = [&p](int from, int to, const QColor& colour) {
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, 8, to, 8);
        // The two strokes of the head start 3 pixels back from `to`, on the side the arrow comes
        // from: arrow(1, 11, …) draws them from (8,5) and (8,11) to (11,8).
        const int back = to > from ? to - 3 : to + 3;
        p.drawLine(back, 5, to, 8);
        p.drawLine(back, 11, to, 8);
    };
    const auto box = [&p](int x) { // a framed group: the holding
        p.setPen(QPen(QColor(0, 0, 128), 1));
        p.setBrush(QColor(255, 255, 210));
        // The half-pixel offsets place the 1-pixel pen on whole pixels, so the 6 by 11 frame stays
        // sharp under antialiasing.
        p.drawRect(QRectF(x + 0.5, 2.5, 6, 11));
    };
    switch (index) {
    case 0: // a green plus
        // The plus is drawn twice, first as a 4-wide dark stroke and then as a 2-wide light stroke
        // on top, which leaves a dark outline around a light centre.
        p.setPen(QPen(QColor(0, 110, 0), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
        p.setPen(QPen(QColor(60, 200, 60), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
        break;
    case 1: // a red cross
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        break;
    case 2: { // a pencil
        // The origin moves to the centre and the painter turns by -45 degrees, so the body, eraser
        // and point are laid out along the x axis and come out diagonal.
        p.translate(8, 8);
        p.rotate(-45);
        p.setPen(QPen(QColor(90, 60, 0), 1));
        p.setBrush(QColor(240, 190, 40));
        p.drawRect(QRectF(-4.5, -2, 9, 4));
        p.setBrush(QColor(230, 120, 120));
        p.drawRect(QRectF(4.5, -2, 2.5, 4));
        p.setBrush(QColor(250, 225, 180));
        p.drawPolygon(QPolygonF({QPointF(-4.5, -2), QPointF(-8, 0), QPointF(-4.5, 2)}));
        break;
    }
    case 3: // a diskette
        p.setPen(QColor(0, 0, 96));
        p.setBrush(QColor(40, 70, 160));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 9, 9, 5);
        break;
    case 4: // into the holding
        // The box at x 8 spans pixels 8..14, and the green arrow from 1 to 11 ends inside it. In
        // case 5 the box spans 1..7 and the red arrow from 5 to 15 leaves it.
        box(8);
        arrow(1, 11, QColor(0, 140, 0));
        break;
    case 5: // out of the holding
        box(1);
        arrow(5, 15, QColor(190, 0, 0));
        break;
    default:
        break;
    }
    // The painter is ended before the pixmap is handed to QIcon, so painting on it is finished.
    p.end();
    return QIcon(pm);
}

} // namespace

std::function<std::uint32_t()>& TSalesPadDM::SeedClock()
{
    // Returns one static function by reference, so a caller may assign another seed source before
    // a TSalesPadDM is built. By default it gives the system clock's tick count since the epoch,
    // cut to 32 bits.
    static std::function<std::uint32_t()> clock = [] {
        return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    };
    return clock;
}

// FRandom is seeded once, here. AddTickets hands it to AddTicketRows for every batch.
TSalesPadDM::TSalesPadDM(TChildWindow* owner) : FOwner(owner), FRandom(SeedClock()())
{
    // Every action is parented to the owner, and its triggered signal calls the given member
    // through a pointer-to-member. With owner as the connection context, the connection ends
    // together with the window.
    auto make = [&](const char* name, const char* caption, void (TSalesPadDM::*run)()) {
        auto* a = new QAction(u8(caption), owner);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, owner, [this, run] { (this->*run)(); });
        return a;
    };
    actnNewHolding = make("actnNewHolding", "Новая киносеть", &TSalesPadDM::actnNewHoldingExecute);
    actnEditHolding = make("actnEditHolding", "Редактировать", &TSalesPadDM::actnEditHoldingExecute);
    actnDelHolding = make("actnDelHolding", "Удалить киносеть", &TSalesPadDM::actnDelHoldingExecute);
    actnNewOrg = make("actnNewOrg", "Новый кинотеатр", &TSalesPadDM::actnNewOrgExecute);
    actnEditOrg = make("actnEditOrg", "Редактировать", &TSalesPadDM::actnEditOrgExecute);
    actnInclToHolding = make("actnInclToHolding", "Включить в киносеть", &TSalesPadDM::actnInclToHoldingExecute);
    actnExclFromHolding =
        make("actnExclFromHolding", "Исключить из киносети", &TSalesPadDM::actnExclFromHoldingExecute);
    actnDelOrg = make("actnDelOrg", "Удалить кинотеатр", &TSalesPadDM::actnDelOrgExecute);
    actnAddRoom = make("actnAddRoom", "Добавить кинозал", &TSalesPadDM::actnAddRoomExecute);
    actnEditRoom = make("actnEditRoom", "Редактировать", &TSalesPadDM::actnEditRoomExecute);
    actnDelRoom = make("actnDelRoom", "Удалить кинозал", &TSalesPadDM::actnDelRoomExecute);
    actnNewSeans = make("actnNewSeans", "Новый сеанс", &TSalesPadDM::actnNewSeansExecute);
    actnDelSeans = make("actnDelSeans", "Удалить сеанс", &TSalesPadDM::actnDelSeansExecute);
    actnDelSeansesPerDay =
        make("actnDelSeansesPerDay", "Удалить сеансы за день", &TSalesPadDM::actnDelSeansesPerDayExecute);
    // ActionEnabled index per action: 0 new, 1 delete, 2 edit, 4 and 5 holding in and out.
    // actnDelSeansesPerDay gets no image.
    const std::pair<QAction*, int> images[] = {
        {actnNewHolding, 0}, {actnEditHolding, 2}, {actnDelHolding, 1},   {actnNewOrg, 0},
        {actnEditOrg, 2},    {actnDelOrg, 1},      {actnInclToHolding, 4}, {actnExclFromHolding, 5},
        {actnAddRoom, 0},    {actnEditRoom, 2},    {actnDelRoom, 1},      {actnNewSeans, 0},
        {actnDelSeans, 1}};
    for (const auto& [action, index] : images)
        action->setIcon(ActionEnabled(index));

    // Of the ticket actions, only save and delete receive images.
    actnOneTicket = make("actnOneTicket", "1 билет", &TSalesPadDM::actnOneTicketExecute);
    actnTwoTickets = make("actnTwoTickets", "2 билета", &TSalesPadDM::actnTwoTicketsExecute);
    actnThreeTicets = make("actnThreeTicets", "3 билета", &TSalesPadDM::actnThreeTicetsExecute);
    actnFiveTickets = make("actnFiveTickets", "5 билетов", &TSalesPadDM::actnFiveTicketsExecute);
    actnTenTickets = make("actnTenTickets", "10 билетов", &TSalesPadDM::actnTenTicketsExecute);
    actn15Tickets = make("actn15Tickets", "15 билетов", &TSalesPadDM::actn15TicketsExecute);
    actn20Tickets = make("actn20Tickets", "20 билетов", &TSalesPadDM::actn20TicketsExecute);
    actnSaveTickets = make("actnSaveTickets", "Сохранить", &TSalesPadDM::actnSaveTicketsExecute);
    actnSaveTickets->setIcon(ActionEnabled(3));
    actnResetTickets = make("actnResetTickets", "Возврат", &TSalesPadDM::actnResetTicketsExecute);
    actnHideReset = make("actnHideReset", "Скрывать возвращенные", &TSalesPadDM::actnHideResetExecute);
    actnHideReset->setCheckable(true);
    // A radio item that may also be cleared: a group of one that allows none checked.
    auto* hideResetGroup = new QActionGroup(owner);
    hideResetGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    hideResetGroup->addAction(actnHideReset);
    actnDelTickets = make("actnDelTickets", "Удалить", &TSalesPadDM::actnDelTicketsExecute);
    actnDelTickets->setIcon(ActionEnabled(1));

    auto menu = [&](const char* name) {
        auto* m = new QMenu(owner);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    ppHoldings = menu("ppHoldings");
    ppHoldings->addActions({actnNewHolding, actnEditHolding});
    ppHoldings->addSeparator();
    ppHoldings->addAction(actnDelHolding);

    ppOrg = menu("ppOrg");
    ppOrg->addActions({actnNewOrg, actnEditOrg});
    ppOrg->addSeparator();
    ppOrg->addActions({actnInclToHolding, actnExclFromHolding});
    ppOrg->addSeparator();
    ppOrg->addAction(actnDelOrg);

    ppRoom = menu("ppRoom");
    ppRoom->addActions({actnAddRoom, actnEditRoom});
    ppRoom->addSeparator();
    ppRoom->addAction(actnDelRoom);

    ppSeans = menu("ppSeans");
    ppSeans->addAction(actnNewSeans);
    ppSeans->addSeparator();
    ppSeans->addActions({actnDelSeans, actnDelSeansesPerDay});

    ppTickets = menu("ppTickets");
    ppTickets->addActions({actnOneTicket, actnTwoTickets, actnThreeTicets, actnFiveTickets, actnTenTickets,
                           actn15Tickets, actn20Tickets});
    ppTickets->addSeparator();
    ppTickets->addAction(actnSaveTickets);
    ppTickets->addSeparator();
    ppTickets->addAction(actnResetTickets);
    ppTickets->addSeparator();
    ppTickets->addAction(actnHideReset);
    ppTickets->addSeparator();
    ppTickets->addAction(actnDelTickets);

    ppOrgTree = menu("ppOrgTree");
    // Each submenu of ppOrgTree holds the same QAction objects as the popup it copies, so
    // enabling, disabling or checking an action shows in both places.
    auto sub = [&](const char* title, QMenu* from) {
        QMenu* m = ppOrgTree->addMenu(u8(title));
        m->addActions(from->actions());
    };
    sub("Киносети", ppHoldings);
    sub("Кинотеатры", ppOrg);
    sub("Кинозалы", ppRoom);
    sub("Сеансы", ppSeans);
}

QList<TChildWindow::MergedMenu> TSalesPadDM::BuildChildMenu(TChildWindow* window)
{
    // Each call creates new QMenu objects parented to `window`, holding the same actions. The
    // first four menus go into group 3 and Билеты into group 4. Unlike ppTickets, Билеты leaves
    // out actnHideReset.
    QList<TChildWindow::MergedMenu> menus;
    auto top = [&](const char* title, int group, QMenu* from) {
        auto* m = new QMenu(u8(title), window);
        m->addActions(from->actions());
        menus.append({group, m});
        return m;
    };
    top("Киносети", 3, ppHoldings);
    top("Кинотеатры", 3, ppOrg);
    top("Кинозалы", 3, ppRoom);
    top("Сеансы", 3, ppSeans);
    auto* tickets = new QMenu(u8("Билеты"), window);
    QMenu* add = tickets->addMenu(u8("Добавить ..."));
    add->addActions({actnOneTicket, actnTwoTickets, actnThreeTicets, actnFiveTickets, actnTenTickets, actn15Tickets,
                     actn20Tickets});
    tickets->addAction(actnSaveTickets);
    tickets->addSeparator();
    tickets->addAction(actnResetTickets);
    tickets->addSeparator();
    tickets->addAction(actnDelTickets);
    menus.append({4, tickets});
    return menus;
}

TInputSeansData* TSalesPadDM::activeInput() const
{
    // qobject_cast yields null when the active MDI child is not an input window; every command
    // that calls this then returns without doing anything.
    return qobject_cast<TInputSeansData*>(FOwner->application()->activeMDIChild());
}

// Holdings, cinemas, rooms and seances: dmStructure.cpp.

// ---- tickets ----

namespace {

// The one-ticket command uses the first text; every other count uses the second.
const char* const kNoSeansOne = "Не указан сеанс для добавляемых билетов!";
const char* const kNoSeans = "Не указан сенанс для добавляемых билетов!";

} // namespace

std::int64_t TSalesPadDM::ReadBlank(QString& Seria) const
{
    // Both this and WriteBlank work on the form counter in the settings file named after the
    // executable. ReadBlank fills Seria and returns the number.
    return sales::ReadBlank(zv::SettingsFileName(FOwner->application()->exeName()), Seria);
}

void TSalesPadDM::WriteBlank(const QString& Seria, std::int64_t Number) const
{
    sales::WriteBlank(zv::SettingsFileName(FOwner->application()->exeName()), Seria, Number);
}

void TSalesPadDM::AddTickets(int Count, const QString& Seria, std::int64_t& Number)
{
    // With no active input window nothing is added, and Number stays as it was.
    TInputSeansData* w = activeInput();
    if (!w)
        return;
    sales::TGrid* grid = w->TGrid();
    TNewTicketDefaults defaults;
    // New rows take the first ticket type and the first section, or none when a list is empty.
    // These pointers point into the grid's vectors and are used within this call, before any
    // refill.
    defaults.type = grid->TicketTypes().empty() ? nullptr : &grid->TicketTypes().front();
    defaults.section = grid->Sections().empty() ? nullptr : &grid->Sections().front();
    if (const zv::TSeansRec* s = w->SeansGrid()->seans())
        defaults.seansDate = s->SeansDate;
    defaults.useBlank = UseBlank(w->settingsFile());
    defaults.seria = Seria;
    // Number goes by reference to AddTicketRows, together with the seance date when the seance
    // grid has a seance and the form setting read from the window's settings file.
    const int current = AddTicketRows(grid->rows(), Count, defaults, Number, FRandom);
    // The row returned by AddTicketRows becomes current. The flag is set here because changes made
    // through the model leave it alone.
    grid->setCurrentRow(current);
    grid->setModified(true);
}

void TSalesPadDM::addTicketsExecute(int count, const char* noSeansText)
{
    // Tickets are added only when the tree's current node is at depth 3 or 4, is a seance node,
    // and the seance grid shows a seance. Otherwise the given text is shown and focus goes back to
    // the tree.
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        QTreeWidgetItem* node = w->OrgTree()->currentItem();
        if (!node)
            return;
        const int depth = NodeDepth(node);
        TOrgTreeItem* item = NodeItem(node);
        if ((depth != 3 && depth != 4) || !item || item->kind() != nkSeans || !w->SeansGrid()->seans()) {
            zv::MessageBox::error(w, QString::fromUtf8(noSeansText));
            w->OrgTree()->setFocus();
            return;
        }
        if (UseBlank(w->settingsFile())) {
            QString seria;
            std::int64_t number = ReadBlank(seria);
            // A counter that holds no number is never taken as 0: the forms from 0 on may
            // have been given already.
            if (number == zv::kBlankNumberUnreadable) {
                zv::MessageBox::error(w, sales::BlankUnreadableText());
                return;
            }
            // A batch whose numbers would not fit after `number` stops before the counter or the
            // grid change.
            if (!sales::BlankBatchFits(number, count)) {
                zv::MessageBox::error(w, sales::BlankLimitText());
                return;
            }
            // The counter moves on before the rows take its numbers: a file that refuses the
            // write leaves no row whose number the next batch would give again. One number is
            // left out between batches: the next batch starts one further on.
            WriteBlank(seria, sales::BlankNumberAfter(number + count));
            // Example: counter 100 and count 5. The stored counter becomes BlankNumberAfter(105),
            // and AddTickets starts the rows' form numbers from 100.
            AddTickets(count, seria, number);
        } else {
            // Without ticket forms, the series is empty and the number is a 0 that is never
            // written back.
            std::int64_t none = 0;
            AddTickets(count, QString(), none);
        }
    });
}

void TSalesPadDM::actnOneTicketExecute()
{
    addTicketsExecute(1, kNoSeansOne);
}

void TSalesPadDM::actnTwoTicketsExecute()
{
    addTicketsExecute(2, kNoSeans);
}

void TSalesPadDM::actnThreeTicetsExecute()
{
    addTicketsExecute(3, kNoSeans);
}

void TSalesPadDM::actnFiveTicketsExecute()
{
    addTicketsExecute(5, kNoSeans);
}

void TSalesPadDM::actnTenTicketsExecute()
{
    addTicketsExecute(10, kNoSeans);
}

void TSalesPadDM::actn15TicketsExecute()
{
    addTicketsExecute(15, kNoSeans);
}

void TSalesPadDM::actn20TicketsExecute()
{
    addTicketsExecute(20, kNoSeans);
}

std::pair<zv::TDatabase*, zv::TTransaction*> TSalesPadDM::writeDb(TInputSeansData* w)
{
    // Throws TFbError, which the enclosing Guarded reports, when the window has no database or no
    // write transaction; no row has been touched at that point.
    if (!w->FDB() || !w->trWrite())
        throw zv::TFbError(QStringLiteral("Database not connected"));
    return {w->FDB(), w->trWrite()};
}

zv::TQuery& TSalesPadDM::procedure(std::unique_ptr<zv::TQuery>& slot, zv::TDatabase*& boundTo, TInputSeansData* w,
                                   const QString& sql)
{
    const auto [db, tr] = writeDb(w);
    // The query is built once per slot and rebuilt only when the window's database differs from
    // the one recorded in boundTo. Its SQL is set only when it is created.
    if (!slot || boundTo != db) {
        slot = std::make_unique<zv::TQuery>(*db, *tr);
        slot->setSQL(sql);
        boundTo = db;
    }
    return *slot;
}

void TSalesPadDM::actnSaveTicketsExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        const zv::TSeansRec* seans = w->SeansGrid()->seans();
        if (!seans) {
            zv::MessageBox::error(w, QString::fromUtf8("Не указан сеанс для сохраняемых/обновляемых билетов!"));
            w->OrgTree()->setFocus();
            return;
        }
        // The id is copied now so that the totals refresh uses the seance the rows were saved for.
        const std::int64_t seansId = seans->SeansID;
        sales::TGrid* grid = w->TGrid();
        zv::TQuery& ins = procedure(InsNewTicket, FInsDB, w, InsNewTicketSQL());
        zv::TQuery& upd = procedure(UpdateTicket, FUpdDB, w, UpdateTicketSQL());
        TSaveOutcome out;
        try {
            // SaveTicketRows stores the grid's rows through the insert and update queries for this
            // seance. A database error of a row is passed to the callback, which shows it as a
            // plain message.
            out = SaveTicketRows(grid->rows(), ins, upd, *w->trWrite(), seansId,
                                 [w](const zv::TFbError& e) { zv::MessageBox::plain(w, zv::OperatorMessage(e)); });
        } catch (const ETicketConvertError&) {
            // The rows before the faulty one are saved: their totals show; the mark stays set.
            Guarded(FOwner->application(), [&] { RefreshSeansTotals(seansId); });
            throw;
        }
        // A row that failed is not saved: the window keeps asking before it is dropped.
        if (out.failed == 0)
            grid->setModified(false);
        // Totals are read again even when some rows failed, so the rows that were stored are
        // counted.
        RefreshSeansTotals(seansId);
    });
}

QList<int> TSalesPadDM::rowsToVisit(sales::TGrid* grid, bool& several)
{
    // "Several" means more than one data row holds a selected cell. Otherwise only the current row
    // is visited, even when a single selected row differs from it.
    QList<int> rows = grid->SelectedRows();
    several = rows.size() > 1;
    if (!several)
        rows = {grid->CurrentRow()};
    // From the last to the first, so that removing a row leaves the others' numbers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return rows;
}

std::int64_t TSalesPadDM::treeSeans(TInputSeansData* w)
{
    // The tree node's seance comes first, then the seance grid's. -1 when neither has one;
    // RefreshSeansTotals ignores it, and so does the reload test seansId > 0.
    TOrgTreeItem* item = NodeItem(w->OrgTree()->currentItem());
    if (item && item->seans())
        return item->seans()->SeansID;
    if (const zv::TSeansRec* s = w->SeansGrid()->seans())
        return s->SeansID;
    return -1;
}

void TSalesPadDM::actnDelTicketsExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        sales::TTicketGridModel& rows = w->TGrid()->rows();
        bool several = false;
        const QList<int> visit = rowsToVisit(w->TGrid(), several);
        // Nothing is deleted unless the operator confirms. With several rows the question names
        // all selected tickets.
        if (!zv::MessageBox::question(
                w, QString::fromUtf8(several ? "ВНИМАНИЕ!!!\r\nБудут удалены все выделенные билеты\r\nПродолжить?"
                                             : "Внимание!!!\r\nБудет удален текущий билет. Продолжить?")))
            return;
        // Fetched before the loop: without a connection the command throws before any row is
        // deleted.
        const auto [db, trWrite] = writeDb(w);
        bool stored = false;
        for (const int row : visit) {
            // Only state 0 is deleted. State 1 rows are skipped here too, although the grid lets
            // them be edited.
            if (rows.state(row) != 0)
                continue; // in a stored document
            const std::int64_t saleId = rows.saleId(row);
            // A row never stored, or one that is empty, leaves the grid only; no database call is
            // made for it.
            if (saleId != kNewSaleId && !rows.isEmptyRow(row)) {
                try {
                    DeleteTicket(*db, *trWrite, saleId);
                    stored = true;
                } catch (const zv::TFbError& e) {
                    zv::MessageBox::plain(w, zv::OperatorMessage(e));
                    continue; // the row stays
                }
            }
            // The last row left is emptied rather than removed.
            rows.deleteRow(row);
        }
        // Totals are read again only when at least one stored sale was deleted.
        if (stored)
            RefreshSeansTotals(treeSeans(w));
    });
}

void TSalesPadDM::actnResetTicketsExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        sales::TTicketGridModel& rows = w->TGrid()->rows();
        bool several = false;
        QList<int> visit = rowsToVisit(w->TGrid(), several);
        // Empty rows are dropped. When none remain, the command ends without asking.
        visit.erase(std::remove_if(visit.begin(), visit.end(), [&](int r) { return rows.isEmptyRow(r); }),
                    visit.end());
        if (visit.isEmpty())
            return;
        // A single unsaved row among the rows stops the whole command before the question.
        if (std::any_of(visit.begin(), visit.end(), [&](int r) { return rows.saleId(r) == kNewSaleId; })) {
            zv::MessageBox::error(w, QString::fromUtf8(several ? "Среди выделенных есть несохраненные билеты. "
                                                                 "Вернуть можно только сохраненные билеты."
                                                               : "Билет не сохранен. Вернуть можно только "
                                                                 "сохраненный билет."));
            return;
        }
        if (!zv::MessageBox::question(
                w, QString::fromUtf8(several ? "ВНИМАНИЕ!!!\r\nБудут возвращены все выделенные билеты\r\nПродолжить?"
                                             : "ВНИМАНИЕ!!!\r\nТекущий билет будет возвращен. Продолжить?")))
            return;
        // The grid is read anew afterwards: unsaved rows would go.
        const bool unsaved = w->ticketsModified();
        if (!w->MayDiscardSales())
            return;
        const std::int64_t seansId = treeSeans(w);
        zv::TQuery& reset = procedure(ResetTickets, FResetDB, w, ResetTicketsSQL());
        // With several rows, a failed return is shown and the loop goes on. The reload then shows
        // the rows that were returned.
        for (const int row : visit) {
            try {
                ResetTicket(reset, *w->trWrite(), rows.saleId(row));
            } catch (const zv::TFbError& e) {
                zv::MessageBox::plain(w, zv::OperatorMessage(e));
                if (!several) {
                    // One row: the grid stays as it is, unsaved rows and their mark too.
                    w->setTicketsModified(unsaved);
                    return;
                }
            }
        }
        // The grid is reloaded only for a known seance. The totals refresh ignores -1 as well.
        if (seansId > 0)
            w->LoadTickets(seansId);
        RefreshSeansTotals(seansId);
    });
}

void TSalesPadDM::actnHideResetExecute()
{
    Guarded(FOwner->application(), [&] {
        TInputSeansData* w = activeInput();
        if (!w)
            return;
        // The action has toggled itself; the reload drops unsaved rows, so ask first.
        if (!w->MayDiscardSales()) {
            // The blocker keeps the undo of the toggle from emitting the action's signals again.
            // The check mark returns to its state before the click.
            const QSignalBlocker block(actnHideReset);
            actnHideReset->setChecked(!actnHideReset->isChecked());
            return;
        }
        // The reload runs only when the seance grid shows a seance. The hide setting itself is not
        // passed here.
        if (const zv::TSeansRec* s = w->SeansGrid()->seans())
            w->LoadTickets(s->SeansID);
    });
}

void TSalesPadDM::RefreshSeansTotals(std::int64_t SeansID)
{
    TInputSeansData* w = activeInput();
    // Does nothing without an input window, a positive id, a connection or a read transaction, or
    // when ReadSeansTotals returns nothing.
    if (!w || SeansID <= 0 || !w->FDB() || !w->trRead())
        return;
    const auto totals = ReadSeansTotals(*w->FDB(), *w->trRead(), SeansID);
    if (!totals)
        return;
    const auto apply = [&](zv::TSeansRec& r) {
        r.TotalTickets = totals->TotalTickets;
        r.AnnulTickets = totals->AnnulTickets;
        r.TotalSum = totals->TotalSum;
        r.TotalDiscount = totals->TotalDiscount;
    };
    // Only records of this seance take them.
    if (zv::TSeansRec* card = w->SeansGrid()->seans(); card && card->SeansID == SeansID)
        apply(*card);
    TOrgTreeItem* item = NodeItem(w->OrgTree()->currentItem());
    if (item && item->seans() && item->seans()->SeansID == SeansID)
        apply(*item->seans());
    // The seance grid is refreshed even when neither record belonged to this seance.
    w->SeansGrid()->refresh();
}
