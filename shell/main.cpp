// DocForge: the main program.
#include "common/dialogs.h"
#include "shell/About.h"
#include "shell/dmMain.h"
#include "shell/frmMain.h"
#include "shell/host.h"
#include "shell/qtlanguage.h"
#include "shell/termination.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QTextStream>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyleFactory>

#include <clocale>
#include <functional>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

namespace {

void reportState(const QString& state)
{
    QTextStream out(stdout);
    out << "state: " << QString(state).replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\n";
    out.flush();
}

// --report-state: states an outside check waits for are written to stdout once reached:
// "state: box <text>" when a message box is open and waiting, "state: dialog <caption>" when
// another dialog is, "state: idle" when the main loop runs. Where the operator would click is
// written too: "item <text> <x> <y>", the screen point in the middle of each item of the menu
// bar (with "state: idle") and of each menu as it opens.
void reportItems(const QList<QAction*>& actions, const std::function<QRect(QAction*)>& place,
                 QWidget* on)
{
    QTextStream out(stdout);
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QPoint c = on->mapToGlobal(place(a).center());
        out << "item " << a->text() << " " << c.x() << " " << c.y() << "\n";
    }
    out.flush();
}

void reportMenuBar(QMenuBar* bar)
{
    reportItems(bar->actions(), [bar](QAction* a) { return bar->actionGeometry(a); }, bar);
}

class TStateReporter : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            // Each runs in the box's or dialog's own loop: it is on screen and waits.
            if (auto* box = qobject_cast<QMessageBox*>(o))
                QTimer::singleShot(0, box, [box] { reportState(QStringLiteral("box ") + box->text()); });
            else if (auto* dialog = qobject_cast<QDialog*>(o))
                QTimer::singleShot(0, dialog,
                                   [dialog] { reportState(QStringLiteral("dialog ") + dialog->windowTitle()); });
            else if (auto* menu = qobject_cast<QMenu*>(o))
                QTimer::singleShot(0, menu, [menu] {
                    reportItems(menu->actions(), [menu](QAction* a) { return menu->actionGeometry(a); }, menu);
                });
        } else if (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionRemoved) {
            // The menu bar changes with the window in front: its items again, once it is built.
            auto* bar = qobject_cast<QMenuBar*>(o);
            if (bar && bar->isVisible() && !FBarPending) {
                FBarPending = true;
                QTimer::singleShot(0, bar, [this, bar] {
                    FBarPending = false;
                    reportMenuBar(bar);
                });
            }
        }
        return false;
    }

private:
    bool FBarPending = false;
};

// Qt names files in UTF-8 whatever the locale, and the database engine converts a file name
// from the locale's character set: under a C locale, or one that is not generated, a folder
// named outside ASCII could not be opened. Only the character type is switched.
void useUtf8CharacterType()
{
    const char* codeset = nl_langinfo(CODESET);
    if (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "utf8") == 0)
        return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name))
            return;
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
    const int terminationFd = BlockTerminationSignals();
    QApplication app(argc, argv);
    useUtf8CharacterType();
    QApplication::setApplicationName(QStringLiteral("DocForge"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(ProgramFont());
    LoadQtTranslations(QLocale::system());
    QApplication::setWindowIcon(ProgramIcon());

    // --check-start: start without asking anything, report the menu, the connection and
    // the messages that would have been shown, then end (for set-up checks).
    const bool checkStart = QCoreApplication::arguments().contains(QStringLiteral("--check-start"));
    if (checkStart)
        zv::MessageBox::setTestMode(true);

    const bool reportStates = QCoreApplication::arguments().contains(QStringLiteral("--report-state"));
    TStateReporter stateReporter;
    if (reportStates)
        app.installEventFilter(&stateReporter);

    THostApplication host(QCoreApplication::applicationFilePath());
    auto* Main = new TMain;
    host.setMainForm(Main);
    // Watched from here on: the start-up connection error box may already be open.
    WatchTermination(terminationFd, Main);
    auto* dm = new TMainDM(&host);
    Main->setDataModule(dm);
    if (!zv::Terminating())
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
    if (reportStates)
        QTimer::singleShot(0, Main, [Main] {
            reportMenuBar(Main->menuBar());
            reportState(QStringLiteral("idle"));
        });
    // A termination signal during start-up ends the program before its loop runs.
    const int rc = zv::Terminating() ? 0 : QApplication::exec();

    // What is still open goes first, without questions or callbacks; then the data
    // module; then the main window.
    const QList<QMdiSubWindow*> left = Main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        delete *it;
    delete dm;
    delete Main;
    return rc;
}
