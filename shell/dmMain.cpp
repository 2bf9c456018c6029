#include "shell/dmMain.h"

#include "common/guard.h"
#include "common/settings.h"
#include "shell/About.h"
#include "shell/frmBackupDB.h"
#include "shell/frmMain.h"
#include "shell/frmRestoreDB.h"
#include "shell/frmSeriaNumber.h"
#include "shell/host.h"
#include "shell/uIntf.h"

#include <QDir>

TMainDM* MainDM = nullptr;

void ChildClosed(TWindowRef window)
{
    if (MainDM)
        MainDM->ChildClosed(window);
}

namespace {
QString tr8(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TMainDM::TMainDM(THostApplication* host, QObject* parent)
    : QObject(parent), trRead(fibZorvena), trWrite(fibZorvena), FHost(host)
{
    MainDM = this;
    auto action = [this](const char* caption) {
        auto* a = new QAction(tr8(caption), this);
        return a;
    };
    actnInput = action("Ввод данных");
    actnCreateSendXML = action("Формирование и отправка XML");
    actnCreateSendXML->setToolTip(tr8("Формирование и отправка XML файлов по сеансам"));
    actnFilms = action("Справочник фильмов");
    actnTypeTickets = action("Типы билетов");
    actnSection = action("Справочник секций");
    actnBackupDB = action("Резервное копирование БД");
    actnRestoreDB = action("Восстановление резервной копии");
    actnSeriaNumber = action("Серия и номер бланка");
    actnGetUpdates = action("Адреса получения обновлений");
    actnSendAddr = action("Адреса отправки XML-файлов");
    actnAbout = action("О программе");
    actnExit = action("Выход");

    connect(actnInput, &QAction::triggered, this, [this] { openChild(&CreateChildSalesPad); });
    connect(actnCreateSendXML, &QAction::triggered, this, [this] { openChild(&CreateChildPostPad); });
    connect(actnFilms, &QAction::triggered, this, [this] { openChild(&CreateChildFilmData); });
    connect(actnTypeTickets, &QAction::triggered, this, [this] { openChild(&CreateChildTypeTicketData); });
    connect(actnSection, &QAction::triggered, this, [this] { openChild(&CreateChildSection); });
    connect(actnBackupDB, &QAction::triggered, this,
            [this] { guard([this] { ShowBackupDB(FHost, fibZorvena); }); });
    connect(actnRestoreDB, &QAction::triggered, this,
            [this] { guard([this] { ShowRestoreDB(FHost, fibZorvena); }); });
    connect(actnSeriaNumber, &QAction::triggered, this, [this] { guard([this] { ShowSeriaNumber(FHost, 0); }); });
    connect(actnGetUpdates, &QAction::triggered, this, [this] { guard([this] { ShowSeriaNumber(FHost, 1); }); });
    connect(actnSendAddr, &QAction::triggered, this, [this] { guard([this] { ShowSeriaNumber(FHost, 2); }); });
    connect(actnAbout, &QAction::triggered, this, [this] {
        guard([this] {
            TAboutBox box(FHost->mainWindow());
            box.exec();
        });
    });
    connect(actnExit, &QAction::triggered, this, [this] {
        if (QWidget* main = FHost->mainWindow())
            main->close();
    });

    QWidget* owner = FHost->mainWindow();
    auto menu = [&](const char* title, int group) {
        auto* m = new QMenu(tr8(title), owner);
        FMenus.append({group, m});
        return m;
    };
    menu("Файл", 1)->addAction(actnExit);
    QMenu* work = menu("Работа", 2);
    work->addAction(actnInput);
    work->addAction(actnCreateSendXML);
    QMenu* refs = menu("Справочники", 9);
    FFilmsItem = refs->addAction(actnFilms->text());
    FFilmsItem->setEnabled(false);
    connect(FFilmsItem, &QAction::triggered, actnFilms, &QAction::trigger);
    refs->addAction(actnTypeTickets);
    refs->addAction(actnSection);
    QMenu* service = menu("Сервис", 9);
    service->addAction(actnBackupDB);
    service->addAction(actnRestoreDB);
    service->addSeparator();
    QMenu* settings = service->addMenu(tr8("Настройки"));
    settings->addAction(actnSeriaNumber);
    settings->addAction(actnGetUpdates);
    settings->addAction(actnSendAddr);
    service->addSeparator();
    // The menu ends with its separator, which Qt would hide.
    service->setSeparatorsCollapsible(false);
    menu("Справка", 9)->addAction(actnAbout);

    // DataModuleCreate: the database beside the program, through the system's client.
    fibZorvena.setDBName(QDir(FHost->programFolder()).filePath(QStringLiteral("ZORVENA.FDB")));
    fibZorvena.setLibraryName(QStringLiteral("libfbclient.so.2"));
    const zv::TDbAccount account = zv::ReadDbAccount(zv::SettingsFileName(FHost->exeName()));
    if (!account.notice.isEmpty())
        FHost->showError(account.notice);
    fibZorvena.setUser(account.user);
    fibZorvena.setPassword(account.password);
    guard([this] { fibZorvena.connect(); });
}

TMainDM::~TMainDM()
{
    // DataModuleDestroy: forget the windows without touching them, then close.
    FChildForms.clear();
    try {
        fibZorvena.close();
    } catch (...) {
    }
    if (MainDM == this)
        MainDM = nullptr;
}

void TMainDM::ChildClosed(TWindowRef window)
{
    for (qsizetype i = FChildForms.size() - 1; i >= 0; --i) {
        if (FChildForms[i] == window) {
            FChildForms.removeAt(i);
            return;
        }
    }
}

void TMainDM::openChild(TCreateChildFunc create)
{
    guard([&] {
        const TWindowRef w = create(FHost, &::ChildClosed, &fibZorvena, &trRead, &trWrite);
        FChildForms.append(w);
    });
}

void TMainDM::guard(const std::function<void()>& body)
{
    zv::Guarded(FHost, body);
}
