#include <QApplication>
#include <gtest/gtest.h>

#include "common/dialogs.h"
#include "sendcore_fixture.h"

QLocale sendtest::StartupLocale;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    sendtest::StartupLocale = postpad::UserLocale();
    QApplication app(argc, argv);
    zv::MessageBox::setTestMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
