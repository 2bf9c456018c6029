#include <QApplication>
#include <gtest/gtest.h>

#include "common/dialogs.h"
#include "sendcore_fixture.h"

QLocale sendtest::StartupLocale;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The collection server of the tests is reached directly, never through a proxy.
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    sendtest::StartupLocale = postpad::UserLocale();
    QApplication app(argc, argv);
    zv::MessageBox::setTestMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
