#include "shell/host.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>

THostApplication::THostApplication(const QString& exeName)
    : FExeName(exeName), FFilter(std::make_unique<TMessageHookFilter>(&FOnMessage))
{
    qApp->installEventFilter(FFilter.get());
}

THostApplication::~THostApplication()
{
    if (qApp)
        qApp->removeEventFilter(FFilter.get());
}

QWidget* THostApplication::mainWindow() const
{
    return FMain;
}

QMdiArea* THostApplication::mdiArea() const
{
    return FMain ? FMain->mdiArea() : nullptr;
}

TRect THostApplication::clientRect() const
{
    return FMain ? FMain->clientRect() : TRect{};
}

QMdiSubWindow* THostApplication::activeMDIChild() const
{
    return FMain ? FMain->mdiArea()->currentSubWindow() : nullptr;
}

void THostApplication::processMessages()
{
    QCoreApplication::processEvents();
}

void THostApplication::showException(const std::exception& e)
{
    showError(zv::OperatorMessage(e));
}

void THostApplication::showError(const QString& text)
{
    zv::MessageBox::error(FMain, text);
}

void THostApplication::adoptWindow(QMdiSubWindow* window)
{
    FMain->mdiArea()->addSubWindow(window);
}

QString THostApplication::programFolder() const
{
    return QFileInfo(FExeName).absolutePath();
}
