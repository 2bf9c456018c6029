#include "send/dmSend.h"

#include "common/dialogs.h"
#include "send/frmSendRecive.h"
#include "send/sendGuard.h"
#include "send/sendImages.h"
#include "send/sendModels.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

using postpad::TXmlFilter;

TSendDM::TSendDM(TChildWindow* owner)
    : ActionSend(postpad::ActionImages()), TreeImage(postpad::TreeImages()), FOwner(owner)
{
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
    actnAllXML = make("actnAllXML", "все XML-файлы", -1, &TSendDM::actnAllXMLExecute);
    actnOnlySendXML = make("actnOnlySendXML", "только отправленные", -1, &TSendDM::actnOnlySendXMLExecute);
    actnOnlyNotSendXML =
        make("actnOnlyNotSendXML", "только неотправленные", -1, &TSendDM::actnOnlyNotSendXMLExecute);
    actnTestSend = make("actnTestSend", "Отправить (тест)", 0, &TSendDM::actnTestSendExecute);
    actnUnloadToFile = make("actnUnloadToFile", "Выгрузить в файл", 2, &TSendDM::actnUnloadToFileExecute);
    // Radio items, but not an exclusive group: the settings may check several at creation,
    // and the first in order then wins at the first activation.
    for (QAction* a : {actnAllXML, actnOnlySendXML, actnOnlyNotSendXML})
        a->setCheckable(true);
    actnOnlyNotSendXML->setChecked(true);

    // Not wired yet.
    for (QAction* a : {actnDocForge, actnSendXML, actnTestSend, actnDelXML, actnUnloadToFile})
        a->setEnabled(false);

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
    return qobject_cast<TSendRecive*>(FOwner->application()->activeMDIChild());
}

TXmlFilter TSendDM::filter() const
{
    if (actnAllXML->isChecked())
        return TXmlFilter::All;
    if (actnOnlySendXML->isChecked())
        return TXmlFilter::Send;
    return TXmlFilter::NotSend;
}

// ---- ticks ----

namespace {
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

void TSendDM::runFilter(TXmlFilter f)
{
    TSendRecive* w = active();
    if (!w)
        return;
    // The keys first: when they cannot be written the filter stays as it was.
    postpad::WriteFilterKeys(w->settingsFile(), f);
    actnAllXML->setChecked(f == TXmlFilter::All);
    actnOnlySendXML->setChecked(f == TXmlFilter::Send);
    actnOnlyNotSendXML->setChecked(f == TXmlFilter::NotSend);
    w->RecTreeChange(w->RecTree()->currentIndex());
}

void TSendDM::actnAllXMLExecute()
{
    runFilter(TXmlFilter::All);
}

void TSendDM::actnOnlySendXMLExecute()
{
    runFilter(TXmlFilter::Send);
}

void TSendDM::actnOnlyNotSendXMLExecute()
{
    runFilter(TXmlFilter::NotSend);
}

// ---- later ----

void TSendDM::actnDocForgeExecute() {}
void TSendDM::actnSendXMLExecute() {}
void TSendDM::actnTestSendExecute() {}
void TSendDM::actnDelXMLExecute() {}
void TSendDM::actnUnloadToFileExecute() {}
