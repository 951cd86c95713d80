// Catalogs of 1,000 and 10,000 entries: how long the list takes to show and paint, a frame
// scrolled anywhere in it, a jump from the top to the end, and a controller notification; each
// frame against a frame of a bare window of the same size, alternating, over rounds; at device
// pixel ratios 1 and 2 (QT_SCALE_FACTOR, as a Mac's display), or at the one ratio given.
//
//   home_list_bench [--ratio R] [rounds, default 7]
#include "machine_load.h"
#include "pixel_ratio.h"
#include "process_cpu.h"
#include "ratio_rounds.h"
#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "theme/orvane_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

const QSize windowSize(1100, 760);

std::vector<AppRowState> catalog(int count)
{
    std::vector<AppRowState> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        CatalogEntry entry;
        entry.id = QStringLiteral("app-%1").arg(i);
        entry.name = QStringLiteral("Application %1").arg(i);
        entry.tagline = QStringLiteral("A short sentence about application %1.").arg(i);
        entry.latestManifestUrl = QStringLiteral("https://www.orvane.example/%1.json").arg(i);
        const AppRelease latest{QStringLiteral("2.%1.0").arg(i % 7),
                                QStringLiteral("https://www.orvane.example/a.dmg"),
                                QStringLiteral("a.dmg"), std::nullopt};
        const auto state = i % 3 == 0 ? InstallState::updateAvailable : InstallState::notInstalled;
        const InstalledAppInfo installed =
            state == InstallState::updateAvailable
                ? InstalledAppInfo{QStringLiteral("1.0.0"), QStringLiteral("/Applications/A.app")}
                : InstalledAppInfo{};
        rows.push_back(
            {entry, {state, installed, latest}, AppActionPhase::idle, 0, 0, std::nullopt});
    }
    return rows;
}

// An image to render a widget into, at the widget's pixel ratio.
QImage frameFor(const QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    QImage frame((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    return frame;
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// How long a frame took by the clock, and on the processor: a busy machine lengthens the first,
// not the second.
struct FrameTime
{
    double ms = 0;
    double cpuMs = 0;
};

template <typename Work> FrameTime timed(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = ProcessCpu::milliseconds();
    work();
    return {ms(timer), ProcessCpu::milliseconds() - cpuBefore};
}

// A window holding the list, or only a label for the reference.
struct Window
{
    QWidget widget;
    CardList *list = nullptr;

    explicit Window(bool withList)
    {
        widget.resize(windowSize);
        auto *layout = new QVBoxLayout(&widget);
        if (withList) {
            list = new CardList;
            layout->addWidget(list);
        } else {
            layout->addWidget(new QLabel(QStringLiteral("Orvane")));
        }
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget))
            std::printf("the window was never shown\n");
    }

    FrameTime paint()
    {
        QImage frame = frameFor(widget);
        return timed([&] { widget.render(&frame); });
    }
};

// A frame scrolled to a point of the list, from moving the scroll bar to the last pixel painted.
FrameTime scrolledFrame(Window &window, int position)
{
    QImage frame = frameFor(window.widget);
    return timed([&] {
        window.list->verticalScrollBar()->setValue(position);
        window.widget.render(&frame);
    });
}

void printSamples(int count, const char *what, const Samples &samples)
{
    std::printf("%d entries: %s: median %.2f ms (%.2f-%.2f over %d)\n", count, what,
                samples.median(), samples.lowest(), samples.highest(), samples.count());
}

void measure(int count, int rounds)
{
    const std::vector<AppRowState> rows = catalog(count);
    const auto bind = [&rows](AppCard *card, int index) {
        card->rebuild(
            rows[size_t(index)], [] {}, [] {});
    };
    Window reference(false);
    Samples shown;
    Samples frames;
    Samples framesCpu;
    Samples toEnd;
    Samples toEndCpu;
    Samples notification;
    Samples bare;
    RatioRounds perRound(
        QStringLiteral(
            "%1 entries: processor time of the worst frame of a round / bare window frame")
            .arg(count));
    int cards = 0;
    for (int round = 0; round < rounds; ++round) {
        const FrameTime bareBefore = round % 2 == 1 ? reference.paint() : FrameTime{};
        Window window(true);
        QElapsedTimer timer;
        timer.start();
        window.list->rebuild(count, bind);
        window.paint();
        shown.add(ms(timer));

        timer.restart();
        window.list->rebuild(count, bind);
        notification.add(ms(timer));

        QScrollBar *bar = window.list->verticalScrollBar();
        const FrameTime end = scrolledFrame(window, bar->maximum());
        toEnd.add(end.ms);
        toEndCpu.add(end.cpuMs);
        double worst = 0;
        constexpr int positions = 20;
        for (int step = 0; step <= positions; ++step) {
            // Positions spread over the list, shifted each round so no two rounds repeat.
            const int position =
                int(qint64(bar->maximum()) * step / positions) - (step > 0 ? round * 37 % 300 : 0);
            const FrameTime frame = scrolledFrame(window, std::max(0, position));
            frames.add(frame.ms);
            framesCpu.add(frame.cpuMs);
            worst = std::max(worst, frame.cpuMs);
        }
        cards = std::max(cards, int(window.list->findChildren<AppCard *>().size()));
        const FrameTime bareFrame = round % 2 == 0 ? reference.paint() : bareBefore;
        bare.add(bareFrame.cpuMs);
        perRound.add(worst, bareFrame.cpuMs);
    }
    printSamples(count, "list shown and first frame painted", shown);
    printSamples(count, "a controller notification rebinds the cards", notification);
    printSamples(count, "jump from the top to the end, painted", toEnd);
    printSamples(count, "the same, processor time", toEndCpu);
    printSamples(count, "a frame scrolled anywhere, painted", frames);
    printSamples(count, "the same, processor time", framesCpu);
    printSamples(count, "reference: a frame of a bare window, processor time", bare);
    std::printf("%d entries: at most %d cards built\n", count, cards);
    std::printf("%s\n", qPrintable(perRound.summary(QStringLiteral(
                            "every frame <= 16 ms, by the clock and on the processor"))));
}

} // namespace

int main(int argc, char **argv)
{
    if (PixelRatio::takeOption(argc, argv) == 0)
        return PixelRatio::runAtEach({1, 2}, argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OrvaneTheme::applyTo(app);
    const int rounds = std::max(1, app.arguments().value(1, QStringLiteral("7")).toInt());
    std::printf("%s\nat pixel ratio %g:\n", qPrintable(MachineLoad::describe()),
                app.devicePixelRatio());
    measure(1000, rounds);
    measure(10000, rounds);
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    return 0;
}
