#include <QApplication>
#include <gtest/gtest.h>

// Qt-based tests share one QApplication on the offscreen platform, so widgets,
// timers and queued calls behave as in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
