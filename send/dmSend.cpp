/*
 * Builds the XML window's actions and its three popup menus, and runs every action on the host's
 * window in front, taken as a TSendRecive at the moment the handler starts; with no such window a
 * handler does nothing. Each action's handler runs inside postpad::Guarded with the owner's
 * application. The handlers tick and untick rows in the session and document lists, form documents
 * from ticked sessions, delete, unload or send ticked documents, and switch the document filter.
 * The three filter actions hold the filter's state: filter() reads it, and the window's list
 * loaders and radio group depend on it.
 */
#include "send/dmSend.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "common/cards.h"
#include "send/frmSendRecive.h"
#include "send/frmTestResult.h"
#include "send/sendZip.h"
#include "send/sendGuard.h"
#include "send/sendImages.h"
#include "send/sendModels.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QTreeView>

using postpad::TXmlFilter;

TSendDM::TSendDM(TChildWindow* owner)
    : ActionSend(postpad::ActionImages()), TreeImage(postpad::TreeImages()), FOwner(owner)
{
    // Creates an action owned by the window and takes its icon from ActionSend by index; an index
    // of -1 leaves the action without an icon. The triggered signal calls the member handler `run`
    // through Guarded, with `this` and `run` captured by value.
    auto make = [&](const char* name, const char* caption, int image, void (TSendDM::*run)()) {
        auto* a = new QAction(QString::fromUtf8(caption), owner);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0)
            a->setIcon(ActionSend.value(image));
        QObject::connect(a, &QAction::triggered, owner,
                         [this, run] { postpad::Guarded(FOwner->application(), [&] { (this->*run)(); }); });
        return a;
    };
    actnDocForge = make("actnDocForge", "Сформировать XML", 3, &TSendDM::actnDocForgeExecute);
    actnSendXML = make("actnSendXML", "Отправить", 0, &TSendDM::actnSendXMLExecute);
    actnDelXML = make("actnDelXML", "Удалить", 1, &TSendDM::actnDelXMLExecute);
    actnCheckAll = make("actnCheckAll", "Отметить все", 4, &TSendDM::actnCheckAllExecute);
    actnUnCheckAll = make("actnUnCheckAll", "Снять отметки", -1, &TSendDM::actnUnCheckAllExecute);
    actnInvertCheck = make("actnInvertCheck", "Инвертировать отметки", -1, &TSendDM::actnInvertCheckExecute);
    actnCheckAllXML = make("actnCheckAllXML", "Отметить все", 4, &TSendDM::actnCheckAllXMLExecute);
    actnUnCheckAllXML = make("actnUnCheckAllXML", "Снять отметки", -1, &TSendDM::actnUnCheckAllXMLExecute);
    actnInvertCheckXML =
        make("actnInvertCheckXML", "Инвертировать отметки", -1, &TSendDM::actnInvertCheckXMLExecute);
    // A filter item has toggled itself when its handler runs; the handler learns from the
    // click what it showed before, to show that again when the filter cannot be kept.
    auto makeFilter = [&](const char* name, const char* caption, TXmlFilter f) {
        auto* a = new QAction(QString::fromUtf8(caption), owner);
        a->setObjectName(QString::fromLatin1(name));
        // Qt passes the state after the toggle, so !checked is the state before the click:
        // clicking an unchecked item gives checked true and wasChecked false.
        QObject::connect(a, &QAction::triggered, owner, [this, f](bool checked) {
            postpad::Guarded(FOwner->application(), [&] { runFilter(f, !checked); });
        });
        return a;
    };
    actnAllXML = makeFilter("actnAllXML", "все XML-файлы", TXmlFilter::All);
    actnOnlySendXML = makeFilter("actnOnlySendXML", "только отправленные", TXmlFilter::Send);
    actnOnlyNotSendXML = makeFilter("actnOnlyNotSendXML", "только неотправленные", TXmlFilter::NotSend);
    actnTestSend = make("actnTestSend", "Отправить (тест)", 0, &TSendDM::actnTestSendExecute);
    actnUnloadToFile = make("actnUnloadToFile", "Выгрузить в файл", 2, &TSendDM::actnUnloadToFileExecute);
    // Radio items, but not an exclusive group: the settings may check several at creation,
    // and the first in order then wins at the first activation.
    for (QAction* a : {actnAllXML, actnOnlySendXML, actnOnlyNotSendXML})
        a->setCheckable(true);
    // This is only the starting state: the window's constructor then sets all three from the
    // settings keys.
    actnOnlyNotSendXML->setChecked(true);


    // Shown as the session grid's context menu; ppSendGrid serves the document grid and
    // ppSendButton the toolbar's Send button. The send actions sit in two menus as the same
    // QAction objects.
    ppSeans = new QMenu(owner);
    ppSeans->setObjectName(QStringLiteral("ppSeans"));
    ppSeans->addAction(actnDocForge);
    ppSeans->addSeparator();
    ppSeans->addAction(actnCheckAll);
    ppSeans->addAction(actnUnCheckAll);
    ppSeans->addAction(actnInvertCheck);

    ppSendGrid = new QMenu(owner);
    ppSendGrid->setObjectName(QStringLiteral("ppSendGrid"));
    ppSendGrid->addAction(actnSendXML);
    ppSendGrid->addAction(actnTestSend);
    ppSendGrid->addSeparator();
    ppSendGrid->addAction(actnUnloadToFile);
    ppSendGrid->addSeparator();
    ppSendGrid->addAction(actnCheckAllXML);
    ppSendGrid->addAction(actnUnCheckAllXML);
    ppSendGrid->addAction(actnInvertCheckXML);
    ppSendGrid->addSeparator();
    QMenu* show = ppSendGrid->addMenu(QString::fromUtf8("Показывать ..."));
    show->setObjectName(QStringLiteral("ppShow"));
    show->addAction(actnAllXML);
    show->addAction(actnOnlySendXML);
    show->addAction(actnOnlyNotSendXML);
    ppSendGrid->addSeparator();
    ppSendGrid->addAction(actnDelXML);

    ppSendButton = new QMenu(owner);
    ppSendButton->setObjectName(QStringLiteral("ppSendButton"));
    ppSendButton->addAction(actnSendXML);
    ppSendButton->addAction(actnTestSend);
}

TSendRecive* TSendDM::active() const
{
    // Null when no window is in front or the one in front is not an XML window.
    return qobject_cast<TSendRecive*>(FOwner->application()->activeMDIChild());
}

TXmlFilter TSendDM::filter() const
{
    // The order decides when several items are checked: All beats Send, and Send beats NotSend.
    // With none checked the result is NotSend.
    if (actnAllXML->isChecked())
        return TXmlFilter::All;
    if (actnOnlySendXML->isChecked())
        return TXmlFilter::Send;
    return TXmlFilter::NotSend;
}

// ---- ticks ----

namespace {
// The first ticked row from `from` on; -1 when none.
template <class Model> int nextChecked(const Model& rows, int from)
{
    // A start at or past rowCount returns -1 straight away.
    for (int i = from; i < rows.rowCount(); ++i)
        if (rows.isChecked(i))
            return i;
    return -1;
}

zv::TDatabase& dbOf(const TSendRecive* w)
{
    // The database and both transactions must all be present; otherwise the runtime_error goes out
    // to the caller's Guarded wrapper.
    if (!w->FDB() || !w->trRead() || !w->trWrite())
        throw std::runtime_error("The window has no database connection");
    return *w->FDB();
}

template <class Model> void checkAll(Model& rows)
{
    for (int i = 0; i < rows.rowCount(); ++i)
        rows.setChecked(i, true);
}
template <class Model> void invertChecks(Model& rows)
{
    for (int i = 0; i < rows.rowCount(); ++i)
        rows.setChecked(i, !rows.isChecked(i));
}
template <class Model> void unCheckAll(QTreeView* view, Model& rows)
{
    // Only the untick commands clear the selection; checking and inverting leave it as it is.
    view->clearSelection();
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.isChecked(i))
            rows.setChecked(i, false);
}
} // namespace

void TSendDM::actnCheckAllExecute()
{
    if (TSendRecive* w = active())
        checkAll(*w->seansRows());
}

void TSendDM::actnUnCheckAllExecute()
{
    if (TSendRecive* w = active())
        unCheckAll(w->SeansGrid(), *w->seansRows());
}

void TSendDM::actnInvertCheckExecute()
{
    if (TSendRecive* w = active())
        invertChecks(*w->seansRows());
}

void TSendDM::actnCheckAllXMLExecute()
{
    if (TSendRecive* w = active())
        checkAll(*w->sendRows());
}

void TSendDM::actnUnCheckAllXMLExecute()
{
    if (TSendRecive* w = active())
        unCheckAll(w->SendGrid(), *w->sendRows());
}

void TSendDM::actnInvertCheckXMLExecute()
{
    if (TSendRecive* w = active())
        invertChecks(*w->sendRows());
}

// ---- filter ----

QAction* TSendDM::filterAction(TXmlFilter f) const
{
    // Any value other than All or Send maps to the NotSend item.
    return f == TXmlFilter::All ? actnAllXML : f == TXmlFilter::Send ? actnOnlySendXML : actnOnlyNotSendXML;
}

void TSendDM::runFilter(TXmlFilter f, bool wasChecked)
{
    QAction* own = filterAction(f);
    TSendRecive* w = active();
    // With no XML window the click is undone and nothing is stored.
    if (!w) {
        own->setChecked(wasChecked);
        return;
    }
    // The keys first: when they cannot be written the filter stays as it was.
    try {
        postpad::WriteFilterKeys(w->settingsFile(), f);
    } catch (...) {
        own->setChecked(wasChecked);
        throw;
    }
    // This is the only place that leaves exactly one item checked, because the items are not in an
    // exclusive group.
    actnAllXML->setChecked(f == TXmlFilter::All);
    actnOnlySendXML->setChecked(f == TXmlFilter::Send);
    actnOnlyNotSendXML->setChecked(f == TXmlFilter::NotSend);
    // Reloads both lists for the tree's current node; runLoaders reads the filter just set through
    // filter().
    w->RecTreeChange(w->RecTree()->currentIndex());
}

void TSendDM::actnAllXMLExecute()
{
    // Called from the radio group, where the action has not toggled, so its present state is the
    // state before the choice.
    runFilter(TXmlFilter::All, actnAllXML->isChecked());
}

void TSendDM::actnOnlySendXMLExecute()
{
    runFilter(TXmlFilter::Send, actnOnlySendXML->isChecked());
}

void TSendDM::actnOnlyNotSendXMLExecute()
{
    runFilter(TXmlFilter::NotSend, actnOnlyNotSendXML->isChecked());
}

// ---- forming ----

void TSendDM::actnDocForgeExecute()
{
    TSendRecive* w = active();
    if (!w)
        return;
    postpad::TSeansListModel& rows = *w->seansRows();
    int row = nextChecked(rows, 0);
    if (row < 0) {
        zv::MessageBox::error(w, QString::fromUtf8("Нет отмеченных сеансов!"));
        return;
    }
    // The connection is checked only after ticks are found, so an empty selection gets its own
    // message.
    zv::TDatabase& db = dbOf(w);
    while (row >= 0) {
        const zv::TSeansRec& seans = rows.rec(row);
        const postpad::TRoomCod room = postpad::ReadRoomCod(db, *w->trRead(), seans.SeansID);
        const postpad::TFormResult r = postpad::DocForgeOnSeans(
            db, *w->trRead(), *w->trWrite(), room.Cod, room.RoomName, postpad::DocSeanceOf(seans));
        switch (r.kind) {
        case postpad::TFormResult::Stored:
            // A stored document's row is added to the document list whatever filter is shown.
            AddXMLToGrid(r.row.SendID, r.row.XmlName, r.row.XmlDate, r.row.SeansID);
            break;
        case postpad::TFormResult::NoChanges: zv::MessageBox::error(w, r.message); break;
        case postpad::TFormResult::CheckFailed:
        case postpad::TFormResult::StoreFailed: zv::MessageBox::plain(w, r.message); break;
        }
        // The row leaves the list whatever came of it; the next ticked row moves up.
        rows.removeAt(row);
        // removeAt shifts the rows below up by one, so the search restarts at `row` itself. Rows 2
        // and 3 ticked: after 2 is removed, the old row 3 is at index 2 and is found there.
        row = nextChecked(rows, row);
    }
}

void TSendDM::AddXMLToGrid(std::int32_t SendID, const QString& XmlName, double XmlDate, std::int64_t SeansID)
{
    TSendRecive* w = active();
    if (!w)
        return;
    postpad::TSendRec rec;
    rec.SendID = SendID;
    rec.XmlName = XmlName;
    rec.XmlDate = XmlDate;
    rec.SeansID = SeansID;
    // appendDocument returns the new row's index; NoUpdate moves the current index there without
    // changing the selection.
    const int row = w->sendRows()->appendDocument(rec);
    w->SendGrid()->selectionModel()->setCurrentIndex(w->sendRows()->index(row, 0), QItemSelectionModel::NoUpdate);
    w->sendRows()->rowChanged(row);
}

// ---- deleting and unloading ----

void TSendDM::actnDelXMLExecute()
{
    TSendRecive* w = active();
    if (!w)
        return;
    postpad::TSendListModel& rows = *w->sendRows();
    const std::size_t ticked = rows.checkedRows().size();
    if (ticked == 0) {
        zv::MessageBox::error(w, QString::fromUtf8("Не отмечены удаляемые файлы!"));
        w->SendGrid()->setFocus();
        return;
    }
    // One ticked row gets the singular question; two or more get the plural one.
    const QString question =
        ticked >= 2 ? QString::fromUtf8("ВНИМАНИЕ!!!\r\nБудут удалены все отмеченные XML-файлы.\r\nПродолжить?")
                    : QString::fromUtf8("ВНИМЕНИЕ!!!\r\nБудет удален отмеченный XML-файл.\r\nПродолжить?");
    if (!zv::MessageBox::question(w, question))
        return;
    zv::TDatabase& db = dbOf(w);
    // The same shift rule as in forming applies: each removed row lets the next ticked row move up
    // to `row`. Only TFbError is caught here; any other exception leaves the loop with the rows
    // already deleted gone from the list.
    for (int row = nextChecked(rows, 0); row >= 0; row = nextChecked(rows, row)) {
        try {
            postpad::DeleteNotSendXml(db, *w->trWrite(), rows.rec(row).SendID, rows.rec(row).SeansID);
        } catch (const zv::TFbError& e) {
            // Rolled back: this row and the ones after it stay.
            zv::MessageBox::plain(w, zv::OperatorMessage(e));
            return;
        }
        rows.removeAt(row);
    }
}

void TSendDM::actnUnloadToFileExecute()
{
    TSendRecive* w = active();
    if (!w)
        return;
    postpad::TSendListModel& rows = *w->sendRows();
    // Row indexes of the ticked documents; their SendIDs are collected before the write, so a
    // removed or moved row cannot change which documents are unloaded.
    const std::vector<int> ticked = rows.checkedRows();
    if (ticked.empty()) {
        zv::MessageBox::error(w, QString::fromUtf8("Нет омеченных файлов для выгрузки"));
        return;
    }
    const QString folder = zv::FileDialog::getExistingDirectory(
        w, QString::fromUtf8("Выбор каталога для выгрузки XML-файлов"), QString());
    // An empty path means the dialog was cancelled.
    if (folder.isEmpty())
        return;
    std::vector<std::int32_t> ids;
    for (int row : ticked)
        ids.push_back(rows.rec(row).SendID);
    // Each written document loses its tick; a refused name stops there with its message.
    postpad::UnloadDocuments(dbOf(w), *w->trRead(), folder, ids, [&](std::int32_t id) {
        // Unticks every row carrying the written document's SendID, not only the first.
        for (int i = 0; i < rows.rowCount(); ++i)
            if (rows.rec(i).SendID == id && rows.isChecked(i))
                rows.setChecked(i, false);
    });
}

// ---- sending ----

void TSendDM::actnSendXMLExecute()
{
    // The argument 0 selects a real send.
    sendTicked(0);
}

void TSendDM::actnTestSendExecute()
{
    // The argument 1 selects a test send.
    sendTicked(1);
}

void TSendDM::sendTicked(int test)
{
    TSendRecive* w = active();
    if (!w)
        return;
    postpad::TSendListModel& list = *w->sendRows();
    const std::vector<int> ticked = list.checkedRows();
    if (ticked.empty()) {
        zv::MessageBox::error(w, QString::fromUtf8("Нет отмеченныйх файлов для отправки"));
        return;
    }
    // The account: the holding above the node when the holding card has one, else the cinema.
    const zv::TOrgRec* org = w->HoldingGrid()->org();
    // Records whether the account came from the holding card; if neither card has an organisation,
    // the account stays default-constructed.
    const bool holding = org != nullptr;
    if (!org)
        org = w->OrgGrid()->org();
    postpad::TSendAccount account;
    if (org)
        account = postpad::TSendAccount{org->Mail, org->Password, org->Cod};
    if (test != 0 && ticked.size() == 1 && holding)
        zv::MessageBox::plain(w, QString::number(org->OrgID));

    // Copies of the ticked records, kept in the same order as `ticked`, so rows[i] belongs to row
    // ticked[i].
    std::vector<postpad::TSendRec> rows;
    for (int row : ticked)
        rows.push_back(list.rec(row));
    postpad::TSendContext ctx;
    ctx.db = &dbOf(w);
    ctx.trRead = w->trRead();
    ctx.trWrite = w->trWrite();
    ctx.workDir = postpad::WorkDirOf(w->application()->exeName());
    ctx.settingsFile = w->settingsFile();
    // Only the meter is repainted: handling the queue here would run a second click on a
    // send, or the window's closing, inside this send.
    ctx.progress = [w](double part) {
        // `part` is scaled onto the meter's 0..100 range with truncation: 0.456 shows as 45.
        w->XmlMeter()->setValue(static_cast<int>(part * 100));
        w->XmlMeter()->repaint();
    };
    w->XmlMeter()->setValue(0);
    const postpad::TSendReport report = postpad::SendDocuments(ctx, account, rows, test);
    if (!report.sent) {
        // Nothing was recorded: the documents stay unsent and ticked.
        zv::MessageBox::error(w, report.error);
        return;
    }
    zv::MessageBox::plain(w, report.replyText);
    if (!report.errors.isEmpty())
        zv::MessageBox::error(w, report.errors.join(QLatin1Char('\n')));

    // After a real send that is not an archive, the lists are reloaded instead of patched in
    // place.
    if (test == 0 && !report.archive) {
        if (report.showReply)
            TTestResult::ShowReply(w, report.replyFileText);
        // The sent document leaves a list of unsent documents.
        w->RecTreeChange(w->RecTree()->currentIndex());
        return;
    }
    // The rows show what the send made of them until the lists are next loaded; the reply
    // window comes after them.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = ticked[i];
        // Skips a row whose index is now out of range or that holds another document than the one
        // sent.
        if (row >= list.rowCount() || list.rec(row).SendID != rows[i].SendID)
            continue;
        list.rec(row) = rows[i];
        list.rowChanged(row);
    }
    // report.matched holds positions in `ticked`; each one is bounds-checked before its row is
    // unticked.
    for (std::size_t i : report.matched)
        if (i < ticked.size() && ticked[i] < list.rowCount())
            list.setChecked(ticked[i], false);
    // The reply window always opens after a test send, and after a real one only when the report
    // asks for it.
    if (report.showReply || test != 0)
        TTestResult::ShowReply(w, report.replyFileText);
}
