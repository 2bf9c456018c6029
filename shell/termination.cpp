#include "shell/termination.h"

#include "common/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

// The signals are read from a descriptor on the main thread: a handler running on one of
// the database engine's threads would break its waits.
int BlockTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

void WatchTermination(int fd, QWidget* mainWindow)
{
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [fd, mainWindow] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        EndProgramNow(mainWindow);
    });
}

void EndProgramNow(QWidget* mainWindow)
{
    zv::BeginTermination();
    // Open boxes and dialogs go first; each one's own loop ends with it.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    if (mainWindow)
        mainWindow->close();
    // Every running event loop ends, nested ones included, and no new one starts.
    QCoreApplication::exit(0);
}
