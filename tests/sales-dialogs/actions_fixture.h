// The fixture of the structure-action tests: an input window on the shared structure, with
// the operator's answers to the modal dialogs given in advance.
#pragma once

#include "sales/frmHList.h"
#include "sales/frmHolding.h"
#include "sales/frmNewSeans.h"
#include "sales/frmOrg.h"
#include "sales/frmRoom.h"
#include "tests/sales/sales_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using salestest::u;

namespace {

class StructureActions : public salestest::SalesWindow {
protected:
    void SetUp() override
    {
        SalesWindow::SetUp();
        // The structure was written with its own keys: new rows take theirs above them.
        exec("alter sequence GEN_ORG restart with 100");
        exec("alter sequence GEN_ROOMS restart with 100");
        exec("alter sequence GEN_SEANSES restart with 6000000000");
        exec("alter sequence GEN_NON_STOP_FILMS restart with 100");
        w = open();
        ASSERT_NE(w, nullptr);
    }

    // The next modal dialog of type D is filled by `fill` when it opens; a dialog left open
    // by a refused Ok is cancelled so the action can end.
    template <class D> void whenShown(std::function<void(D&)> fill)
    {
        QTimer::singleShot(0, [this, fill] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            shownDialog = d != nullptr;
            if (!d) {
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            fill(*d);
            if (d->isVisible())
                d->reject();
        });
    }

    QTreeWidgetItem* current() const { return w->OrgTree()->currentItem(); }
    static QStringList texts(QTreeWidgetItem* parent)
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    QStringList rootTexts() const
    {
        QStringList out;
        for (int i = 0; i < w->OrgTree()->topLevelItemCount(); ++i)
            out << w->OrgTree()->topLevelItem(i)->text(0);
        return out;
    }
    void select(QTreeWidgetItem* item) { w->OrgTree()->setCurrentItem(item); }
    int count(const char* sql) { return scalar(u(sql)).toInt(); }
    QString lastMessage() const
    {
        const auto& shown = zv::MessageBox::shown();
        return shown.empty() ? QString() : shown.back().text;
    }

    TInputSeansData* w = nullptr;
    bool shownDialog = false;
};

void fillOrg(sales::TOrgEditBlock& e, const char* name)
{
    e.edtOGRN->setText(u("1027700000009"));
    e.edtRegCode->setText(u("77"));
    e.edtEMail->setText(u("new@x.ru"));
    e.edtPassword->setText(u("pw"));
    e.edtOrgName->setText(u(name));
}

} // namespace
