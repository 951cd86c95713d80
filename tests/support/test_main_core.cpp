#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Logic tests run on a plain event loop: no GUI application. The platform's standard folders are
// test folders (~/.qttest on Linux, ~/Library/.qttest on macOS), never the user's own.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
