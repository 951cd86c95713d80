// The reference for program_bench: a bare Qt Widgets program with a fixed 1100 x 760 window and
// a label. Given "--repaint-whole", the label instead repaints its whole area with every tick of
// Qt's animations, in a colour that changes from one repaint to the next: the least that any
// picture moving across the whole window costs.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// A label that fills its whole area in the animation's colour before drawing its text.
class RepaintedLabel : public QLabel
{
public:
    explicit RepaintedLabel(const QString &text) : QLabel(text)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(18000);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _shade = int(value.toReal() * 255);
            update();
        });
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).fillRect(rect(), QColor(_shade, 5, 6));
        QLabel::paintEvent(event);
    }

private:
    int _shade = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString text = QStringLiteral("Sign in to Orvane Core");
    QLabel *window = app.arguments().contains(QStringLiteral("--repaint-whole"))
                         ? new RepaintedLabel(text)
                         : new QLabel(text);
    window->setFixedSize(1100, 760);
    window->show();
    const int exitCode = QApplication::exec();
    delete window;
    return exitCode;
}
