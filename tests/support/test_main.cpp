/*
 * Runs the Google Test suite inside a QApplication on Qt's offscreen platform, with message boxes
 * in test mode.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "common/dialogs.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::MessageBox::setTestMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
