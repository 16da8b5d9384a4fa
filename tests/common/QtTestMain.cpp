#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Qt-based tests share one QApplication on the offscreen platform, so widgets,
// timers and queued calls behave as in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may touch the user's own files: every per-user
    // folder points into one private folder for the whole run (files staged
    // once per process, such as the shell start-up files, stay valid).
    QTemporaryDir userFolders;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, (userFolders.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
