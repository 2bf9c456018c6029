#include <QApplication>
#include <gtest/gtest.h>

#include "common/dialogs.h"
#include "refs_fixture.h"

QLocale refstest::StartupLocale;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the library took from the desktop when it was loaded, before any test changes it.
    refstest::StartupLocale = refs::UserLocale();
    QApplication app(argc, argv);
    zv::MessageBox::setTestMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
