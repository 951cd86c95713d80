#include "main.h"
#include "main_window.h"
#include "support/build_info.h"

#include <QApplication>

// Orvane Core: the main window with App's view and the platform plug-ins, then App's entry.
// The program ends when the window closes.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The names the platform's folders are made from (~/.config/Orvane Labs/ on Linux), and the
    // domain macOS files the application under, which its bundle identifier carries too.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Labs"));
    QCoreApplication::setOrganizationDomain(BuildInfo::organizationDomain());
    QCoreApplication::setApplicationName(QStringLiteral("Orvane Core"));

    AppStartSettings settings;
#ifdef ORVANE_FILE_SYSTEM_ROOT_SEAM
    // Demo and test builds run the launcher on a folder standing in for the Mac's file system.
    settings.fileSystemRoot = qEnvironmentVariable("ORVANE_FILE_SYSTEM_ROOT");
#endif

    MainWindow window;
    startOrvaneApp(window.view(), settings);
    return QApplication::exec();
}
