// How much one frame of the action button's spinning border costs, at device pixel ratios 1 and 2
// (QT_SCALE_FACTOR, as a Mac's display), or at the one ratio given.
//
//   action_button_bench [--ratio R]
#include "machine_load.h"
#include "pixel_ratio.h"
#include "theme/orvane_theme.h"
#include "widgets/orvane_action_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTest>
#include <QVariantAnimation>
#include <cstdio>

int main(int argc, char **argv)
{
    if (PixelRatio::takeOption(argc, argv) == 0)
        return PixelRatio::runAtEach({1, 2}, argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    OrvaneTheme::applyTo(app);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new OrvaneActionButton(QStringLiteral("Installing…"),
                                          OrvaneIcons::Glyph::installDesktop, {}, true);
    layout->addWidget(button);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    auto *spin = button->findChild<QVariantAnimation *>();
    spin->pause();

    constexpr int frames = 2000;
    QElapsedTimer timer;
    // Each tick: a new angle, the border ring repainted and flushed.
    timer.start();
    for (int frame = 0; frame < frames; ++frame) {
        spin->setCurrentTime(frame * 16 % OrvaneActionButton::spinPeriodMs);
        QCoreApplication::processEvents();
    }
    const double tickUs = timer.nsecsElapsed() / 1000.0 / frames;
    // For comparison: the whole button repainted each time.
    timer.restart();
    for (int frame = 0; frame < frames; ++frame) {
        spin->setCurrentTime(frame * 16 % OrvaneActionButton::spinPeriodMs);
        button->repaint();
    }
    const double fullUs = timer.nsecsElapsed() / 1000.0 / frames;
    std::printf(
        "ratio %g: action button spin: %.1f us per tick (border ring only), %.1f us for a full "
        "repaint, %d x %d button; goal: a frame <= 16 ms\n",
        button->devicePixelRatioF(), tickUs, fullUs, button->width(), button->height());
    return 0;
}
