// The reference for program_bench: a bare Qt Widgets program with a fixed 1100 x 760 window and
// a label.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Sign in to Orvane Core"));
    window.setFixedSize(1100, 760);
    window.show();
    return QApplication::exec();
}
