#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

#include "common/dialogs.h"

int main(int argc, char** argv)
{
    // The engine asks for the next volume of a cut-off backup on the process's own
    // terminal; the tests answer nothing.
    if (!std::freopen("/dev/null", "r", stdin))
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::MessageBox::setTestMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
