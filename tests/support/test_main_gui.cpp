#include <QApplication>
#include <gtest/gtest.h>

// Widget tests get the offscreen platform from CTest's environment.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
