// DocForge: the main program.
#include "common/dialogs.h"
#include "shell/About.h"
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
#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// A termination signal (logout, shutdown, Ctrl+C) closes the main window as the operator
// would, so windows are asked and the database is closed properly. The signals are blocked
// in every thread before any starts and read from a descriptor on the main thread: a
// handler running on one of the database engine's threads would break its waits.
int blockTermination()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

void closeOnTermination(int fd, QWidget* mainWindow)
{
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [fd, mainWindow] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        if (!mainWindow->close())
            QCoreApplication::quit();
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The database engine may ask the terminal for input (a cut-off backup asks for the
    // next volume); a windowed program must never wait there.
    if (const int devNull = ::open("/dev/null", O_RDONLY); devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::close(devNull);
    }
    const int terminationFd = blockTermination();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DocForge"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    QApplication::setWindowIcon(ProgramIcon());

    // --check-start: start without asking anything, report the menu, the connection and
    // the messages that would have been shown, then end (for set-up checks).
    const bool checkStart = QCoreApplication::arguments().contains(QStringLiteral("--check-start"));
    if (checkStart)
        zv::MessageBox::setTestMode(true);

    THostApplication host(QCoreApplication::applicationFilePath());
    auto* Main = new TMain;
    host.setMainForm(Main);
    auto* dm = new TMainDM(&host);
    closeOnTermination(terminationFd, Main);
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
