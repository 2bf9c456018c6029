// Shared set-up of the directory tests: the user's number format, a fresh database, a host.
#pragma once

#include "common/dialogs.h"
#include "fakehost.h"
#include "gridedit.h"
#include "refs/refsFormat.h"
#include "testdb.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <vector>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>
#include <memory>

namespace refstest {

extern QLocale StartupLocale;

inline QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// Runs with a Russian user locale (decimal comma) unless a test picks another.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { refs::SetUserLocale(Russian()); }
    void TearDown() override { refs::SetUserLocale(StartupLocale); }
};

// A fresh database; the directory tables start empty unless a test fills them.
class DbTest : public LocaleTest {
protected:
    void SetUp() override
    {
        LocaleTest::SetUp();
        zv::MessageBox::clearShown();
        tdb = std::make_unique<zvtest::TempDatabase>();
        tdb->exec(QStringLiteral("delete from SECTIONS"));
        tdb->exec(QStringLiteral("delete from TICKETTYPES"));
        tdb->exec(QStringLiteral("delete from FILMS"));
    }
    void TearDown() override
    {
        tdb.reset();
        LocaleTest::TearDown();
    }
    QString scalar(const QString& sql) { return tdb->scalar(sql); }

    std::unique_ptr<zvtest::TempDatabase> tdb;
};

// A host that notes the override cursor each time a window lets pending messages through.
class RecordingHost : public zvtest::FakeHost {
public:
    std::vector<int> cursors; // Qt::CursorShape, or -1 for none
    void processMessages() override
    {
        const QCursor* c = QApplication::overrideCursor();
        cursors.push_back(c ? static_cast<int>(c->shape()) : -1);
        zvtest::FakeHost::processMessages();
    }
};

// A database and a host with a main window, for window tests. A library adopts the first
// host it is given for the rest of the process, so every test shares one host; each test's
// windows are freed when it ends.
class WindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        zvtest::FakeHost::closed().clear();
        static RecordingHost* shared = new RecordingHost;
        host = shared;
        recorder = shared;
        recorder->cursors.clear();
        host->setClientSize(1012, 690);
        host->setOnMessage(nullptr);
    }
    void TearDown() override
    {
        QList<QMdiSubWindow*> open = host->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        while (!open.isEmpty())
            delete open.takeLast();
        flushDeletes();
        DbTest::TearDown();
    }
    static void flushDeletes()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Edits a cell through the grid's own editor as the operator does: type, then Enter.
    static void typeIntoCell(QTableView* grid, int row, int column, const QString& text)
    {
        zvtest::TypeIntoCell(grid, row, column, text);
    }

    zvtest::FakeHost* host = nullptr;
    RecordingHost* recorder = nullptr;
};

// Ticket-type rows written and read straight in the test database, for a data or a window
// fixture.
template <class Base> class TypeRowsTest : public Base {
protected:
    int insertType(const QString& name, const QString& price, const QString& discount)
    {
        this->tdb->exec(
            QStringLiteral("insert into TICKETTYPES (TYPENAME, PRICE, DISCOUNT) values ('%1', %2, %3)")
                .arg(name, price, discount));
        return this->scalar(QStringLiteral("select max(TYPEID) from TICKETTYPES")).toInt();
    }
    QString field(int id, const char* column)
    {
        return this->scalar(QStringLiteral("select %1 from TICKETTYPES where TYPEID = %2")
                                .arg(QLatin1String(column))
                                .arg(id));
    }
    int count() { return this->scalar(QStringLiteral("select count(*) from TICKETTYPES")).toInt(); }
};

} // namespace refstest
