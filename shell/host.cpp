#include "shell/host.h"

#include "common/database.h"
#include "common/dialogs.h"
#include "common/settings.h"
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
    // DocForge's account comes from the settings file: the operator is told which key to mend.
    const auto* tooLong = dynamic_cast<const zv::TParamTooLong*>(&e);
    if (tooLong && tooLong->param() != zv::TParamTooLong::Param::CharacterSet) {
        const bool user = tooLong->param() == zv::TParamTooLong::Param::User;
        showError(QString::fromUtf8("Значение ключа %1 в разделе [Database] файла настроек %2 "
                                    "слишком длинное: %3 байт, допустимо не больше %4. "
                                    "Подключение к базе данных не выполнено.")
                      .arg(user ? QStringLiteral("User") : QStringLiteral("Password"),
                           QFileInfo(zv::SettingsFileName(FExeName)).fileName())
                      .arg(tooLong->bytes())
                      .arg(zv::TParamTooLong::kMaxBytes));
        return;
    }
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
