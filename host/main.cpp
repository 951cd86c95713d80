#include "main.h"
#include "main_window.h"

#include <QApplication>

// Orvane Core: the main window with App's view and the platform plug-ins, then App's entry.
// The program ends when the window closes.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Labs"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane Core"));

    MainWindow window;
    startOrvaneApp(window.view());
    return QApplication::exec();
}
