// DocForge: the main program.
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
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DocForge"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));

    THostApplication host(QCoreApplication::applicationFilePath());
    auto* Main = new TMain;
    host.setMainForm(Main);
    auto* dm = new TMainDM(&host);
    Main->setDataModule(dm);
    Main->show();
    // --check-start: report the menu and the connection, then end (for set-up checks).
    if (QCoreApplication::arguments().contains(QStringLiteral("--check-start"))) {
        QTimer::singleShot(0, Main, [&] {
            QStringList titles;
            for (QAction* a : Main->menuBar()->actions())
                titles << a->text();
            QTextStream out(stdout);
            out << "menu: " << titles.join(QLatin1Char('|')) << "\n"
                << "connected: " << (dm->fibZorvena.connected() ? 1 : 0) << "\n";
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
