/*
 * Implements the test host on a real QMainWindow whose central widget is an MDI area, so adopted
 * child windows land in that area. The executable path defaults to the test program's own. Close
 * notifications go through static functions into one list for the whole process, which nothing
 * here clears.
 */
#include "fakehost.h"

#include "common/database.h"
#include "common/dialogs.h"

#include <QCoreApplication>
#include <QMenuBar>

namespace zvtest {

FakeHost::FakeHost(const QString& exePath)
    : FMain(new QMainWindow), FArea(new QMdiArea),
      FExe(exePath.isEmpty() ? QCoreApplication::applicationFilePath() : exePath)
{
    FMain->setCentralWidget(FArea);
    setClientSize(1012, 690);
    FMain->show();
}

FakeHost::~FakeHost()
{
    // setCentralWidget made FMain the parent of FArea, so deleting FMain frees both.
    delete FMain;
}

TRect FakeHost::clientRect() const
{
    return {0, 0, FMain->width(), FMain->height()};
}

void FakeHost::setClientSize(int w, int h)
{
    FMain->resize(w, h);
}

void FakeHost::processMessages()
{
    QCoreApplication::processEvents();
}

void FakeHost::showException(const std::exception& e)
{
    showError(zv::OperatorMessage(e));
}

void FakeHost::showError(const QString& text)
{
    zv::MessageBox::error(FMain, text);
}

void FakeHost::adoptWindow(QMdiSubWindow* window)
{
    FArea->addSubWindow(window);
}

std::vector<TWindowRef>& FakeHost::closed()
{
    static std::vector<TWindowRef> list;
    return list;
}

void FakeHost::ChildClosed(TWindowRef window)
{
    closed().push_back(window);
}

} // namespace zvtest
