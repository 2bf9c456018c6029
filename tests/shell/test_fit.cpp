// Every fixed-size dialog of DocForge, in the program's font: each text shows whole, and
// the dialog has no minimise or maximise button.
#include "fakehost.h"
#include "fitcheck.h"
#include "shell/About.h"
#include "shell/frmBackupDB.h"
#include "shell/frmRestoreDB.h"
#include "shell/frmSeriaNumber.h"
#include "shell/qtlanguage.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Set ZV_SCREENSHOTS to a folder to keep a picture of each dialog there.
void keepPicture(QWidget* dialog, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (!dir.isEmpty())
        dialog->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST(FixedDialogs, EveryTextShowsWholeAndThereIsNoMinimiseOrMaximise)
{
    const QFont before = QApplication::font();
    QApplication::setFont(ProgramFont());
    zvtest::TempDatabase t(false);
    zvtest::FakeHost host(t.dir() + QStringLiteral("/DocForge"));
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"settings", [&] { return std::make_unique<TSeriaNumber>(&host, host.mainWindow()); }},
        {"backup", [&] { return std::make_unique<TBackupDB>(&host, t.db, host.mainWindow()); }},
        {"restore", [&] { return std::make_unique<TRestoreDB>(&host, t.db, host.mainWindow()); }},
        {"about", [&] { return std::make_unique<TAboutBox>(host.mainWindow()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> dialog = c.make();
        const QSize size = dialog->size();
        const QStringList cut = zvtest::CutTexts(dialog.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialog->size(), size); // the texts fit in the size it was given
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_TRUE(zvtest::HasNoMinMaxButtons(dialog.get()));
        if (auto* tabs = dialog->findChild<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                keepPicture(dialog.get(), QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(i));
            }
        } else {
            keepPicture(dialog.get(), QLatin1String(c.name));
        }
    }
    QApplication::setFont(before);
}
