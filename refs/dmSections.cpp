#include "refs/dmSections.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "refs/frmSections.h"
#include "refs/refsData.h"
#include "refs/refsGridView.h"
#include "refs/refsImages.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

using refs::TRefGridModel;

TSectionDM::TSectionDM(TChildWindow* owner)
    : NormalImage(refs::NormalImages()), DisableImage(refs::DisableImages()), FOwner(owner)
{
    auto make = [&](const char* name, const QString& caption, int image, void (TSectionDM::*run)()) {
        auto* a = new QAction(caption, owner);
        a->setObjectName(QString::fromLatin1(name));
        a->setIcon(refs::ToolIcon(NormalImage, DisableImage, image));
        QObject::connect(a, &QAction::triggered, owner, [this, run] { (this->*run)(); });
        return a;
    };
    actnNewSection = make("actnNewSection", QString::fromUtf8("Новая секция"), 0,
                          &TSectionDM::actnNewSectionExecute);
    actnSaveSection = make("actnSaveSection", QString::fromUtf8("Сохранить"), 2,
                           &TSectionDM::actnSaveSectionExecute);
    actnDelSection = make("actnDelSection", QString::fromUtf8("Удалить"), 1,
                          &TSectionDM::actnDelSectionExecute);

    ppSections = new QMenu(owner);
    ppSections->setObjectName(QStringLiteral("ppSections"));
    ppSections->addAction(actnNewSection);
    ppSections->addSeparator();
    ppSections->addAction(actnSaveSection);
    ppSections->addSeparator();
    ppSections->addAction(actnDelSection);
}

TSections* TSectionDM::activeSections() const
{
    return qobject_cast<TSections*>(FOwner->application()->activeMDIChild());
}

void TSectionDM::actnNewSectionExecute()
{
    refs::Guarded(FOwner->application(), [&] {
        TSections* w = activeSections();
        if (!w)
            return;
        refs::CommitOpenEditor(w->GridSection());
        TRefGridModel& grid = *w->rows();
        // Only the keyless blank row is taken over; a stored section is never turned into a new one.
        int row = grid.reusableRow();
        if (row < 0)
            row = grid.appendRow();
        w->GridSection()->setCurrentIndex(grid.index(row, 0));
        grid.setKey(row, refs::kNewRowKey);
        grid.setText(row, 0, QString::fromUtf8("Не задана"));
        grid.setModified(true);
        w->DM().actnDelSection->setEnabled(true);
        w->DM().actnSaveSection->setEnabled(true);
    });
}

void TSectionDM::actnSaveSectionExecute()
{
    refs::Guarded(FOwner->application(), [&] {
        TSections* w = activeSections();
        if (!w)
            return;
        refs::CommitOpenEditor(w->GridSection());
        TRefGridModel& grid = *w->rows();
        try {
            refs::SaveSectionRows(grid, refs::RequireDB(w), refs::RequireWrite(w));
        } catch (const zv::TFbError& e) {
            // Already rolled back; the rows from the failing one on stay unsaved.
            zv::MessageBox::plain(w, zv::OperatorMessage(e));
        }
        w->DM().actnSaveSection->setEnabled(grid.modified());
        // A name typed into the keyless row is a stored section now: it can be deleted.
        w->DM().actnDelSection->setEnabled(grid.reusableRow() < 0);
    });
}

void TSectionDM::actnDelSectionExecute()
{
    refs::Guarded(FOwner->application(), [&] {
        TSections* w = activeSections();
        if (!w)
            return;
        refs::CommitOpenEditor(w->GridSection());
        TRefGridModel& grid = *w->rows();
        const int row = refs::CurrentGridRow(w->GridSection());
        try {
            if (refs::DeleteSectionRow(grid, row, refs::RequireDB(w), refs::RequireWrite(w)))
                w->DM().actnDelSection->setEnabled(false);
        } catch (const zv::TFbError& e) {
            zv::MessageBox::plain(w, zv::OperatorMessage(e));
        }
    });
}
