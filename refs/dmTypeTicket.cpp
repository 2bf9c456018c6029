#include "refs/dmTypeTicket.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "refs/frmTypeTickets.h"
#include "refs/refsData.h"
#include "refs/refsFormat.h"
#include "refs/refsGridView.h"
#include "refs/refsImages.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

using refs::TRefGridModel;

TTypeTicketDM::TTypeTicketDM(TChildWindow* owner)
    : NormalImage(refs::NormalImages()), DisableImage(refs::DisableImages()), FOwner(owner)
{
    auto make = [&](const char* name, const QString& caption, const QString& hint, int image,
                    void (TTypeTicketDM::*run)()) {
        auto* a = new QAction(caption, owner);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setIcon(refs::ToolIcon(NormalImage, DisableImage, image));
        QObject::connect(a, &QAction::triggered, owner, [this, run] { (this->*run)(); });
        return a;
    };
    actnNewType = make("actnNewType", QString::fromUtf8("Новый тип"),
                       QString::fromUtf8("Добавить новый тип билета"), 0,
                       &TTypeTicketDM::actnNewTypeExecute);
    actnDelType = make("actnDelType", QString::fromUtf8("Удалить"),
                       QString::fromUtf8("Удалить тип билета"), 1, &TTypeTicketDM::actnDelTypeExecute);
    actnSaveType = make("actnSaveType", QString::fromUtf8("Сохранить"),
                        QString::fromUtf8("Сохранить изменения"), 2,
                        &TTypeTicketDM::actnSaveTypeExecute);

    ppTypeTickets = new QMenu(owner);
    ppTypeTickets->setObjectName(QStringLiteral("ppTypeTickets"));
    ppTypeTickets->addAction(actnNewType);
    ppTypeTickets->addSeparator();
    ppTypeTickets->addAction(actnSaveType);
    ppTypeTickets->addSeparator();
    ppTypeTickets->addAction(actnDelType);
}

TTypeTicket* TTypeTicketDM::activeTypes() const
{
    return qobject_cast<TTypeTicket*>(FOwner->application()->activeMDIChild());
}

void TTypeTicketDM::actnNewTypeExecute()
{
    refs::Guarded(FOwner->application(), [&] {
        TTypeTicket* w = activeTypes();
        if (!w)
            return;
        refs::CommitOpenEditor(w->TypeGrid());
        TRefGridModel& grid = *w->rows();
        // The keyless blank row of an empty table is taken over, so it never stands in the
        // way of the first type's save.
        int row = grid.reusableRow();
        if (row < 0)
            row = grid.appendRow();
        w->TypeGrid()->setCurrentIndex(grid.index(row, 0));
        grid.setKey(row, refs::kNewRowKey);
        grid.setText(row, 0, QString::fromUtf8("Не задан"));
        grid.setText(row, 1, refs::FormatAmount(0));
        grid.setText(row, 2, refs::FormatAmount(0));
        grid.setModified(true);
        w->DM().actnDelType->setEnabled(true);
        w->DM().actnSaveType->setEnabled(true);
    });
}

void TTypeTicketDM::actnSaveTypeExecute()
{
    refs::Guarded(FOwner->application(), [&] {
        TTypeTicket* w = activeTypes();
        if (!w)
            return;
        refs::CommitOpenEditor(w->TypeGrid());
        TRefGridModel& grid = *w->rows();
        try {
            refs::SaveTypeRows(grid, refs::RequireDB(w), refs::RequireWrite(w));
        } catch (const zv::TFbError& e) {
            // Already rolled back; the rows from the failing one on stay unsaved.
            zv::MessageBox::plain(w, zv::OperatorMessage(e));
        }
        // A number that does not convert passes on to the error display; the mark stays.
        w->DM().actnSaveType->setEnabled(grid.modified());
        w->DM().actnDelType->setEnabled(grid.reusableRow() < 0);
    });
}

void TTypeTicketDM::actnDelTypeExecute()
{
    refs::Guarded(FOwner->application(), [&] {
        TTypeTicket* w = activeTypes();
        if (!w)
            return;
        refs::CommitOpenEditor(w->TypeGrid());
        TRefGridModel& grid = *w->rows();
        const int row = refs::CurrentGridRow(w->TypeGrid());
        try {
            if (refs::DeleteTypeRow(grid, row, refs::RequireDB(w), refs::RequireWrite(w)))
                w->DM().actnDelType->setEnabled(false);
        } catch (const zv::TFbError& e) {
            zv::MessageBox::plain(w, zv::OperatorMessage(e));
        }
    });
}
