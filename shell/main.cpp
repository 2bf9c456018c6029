// DocForge: the main program.
#include "common/dialogs.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/host.h"

#include <QApplication>
#include <QFont>
#include <QMenuBar>
#include <QTextStream>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <csignal>
#include <unistd.h>

namespace {

// A termination signal (logout, shutdown, Ctrl+C) closes the main window as the operator
// would, so windows are asked and the database is closed properly. Installed before the
// database engine loads, which otherwise keeps these signals for itself.
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &c, 1);
}

void catchTermination(QWidget* mainWindow)
{
    if (::pipe(gSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [mainWindow] {
        char c;
        [[maybe_unused]] const auto n = ::read(gSignalPipe[0], &c, 1);
        if (!mainWindow->close())
            QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DocForge"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));

    // --check-start: start without asking anything, report the menu, the connection and
    // the messages that would have been shown, then end (for set-up checks).
    const bool checkStart = QCoreApplication::arguments().contains(QStringLiteral("--check-start"));
    if (checkStart)
        zv::MessageBox::setTestMode(true);

    THostApplication host(QCoreApplication::applicationFilePath());
    auto* Main = new TMain;
    host.setMainForm(Main);
    catchTermination(Main);
    auto* dm = new TMainDM(&host);
    Main->setDataModule(dm);
    Main->show();
    if (checkStart) {
        QTimer::singleShot(0, Main, [&] {
            QStringList titles;
            for (QAction* a : Main->menuBar()->actions())
                titles << a->text();
            QTextStream out(stdout);
            out << "menu: " << titles.join(QLatin1Char('|')) << "\n"
                << "connected: " << (dm->fibZorvena.connected() ? 1 : 0) << "\n";
            for (const zv::TShownMessage& m : zv::MessageBox::shown())
                out << "message: " << m.text << "\n";
            out.flush();
            QCoreApplication::exit(dm->fibZorvena.connected() ? 0 : 1);
        });
    }
    const int rc = QApplication::exec();

    // What is still open goes first, without questions or callbacks; then the data
    // module; then the main window.
    const QList<QMdiSubWindow*> left = Main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        delete *it;
    delete dm;
    delete Main;
    return rc;
}
