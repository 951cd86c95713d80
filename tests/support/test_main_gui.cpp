#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Widget tests get the offscreen platform from CTest's environment. The platform's standard
// folders are test folders (~/.qttest on Linux, ~/Library/.qttest on macOS), never the user's own.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
