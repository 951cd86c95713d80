// A catalog of 1,000 entries: how long the list takes to show and paint, to update on a
// controller notification, and to build every card when scrolled to the end.
#include "machine_load.h"
#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "theme/orvane_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

namespace {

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

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    OrvaneTheme::applyTo(app);
    QWidget window;
    window.resize(1100, 760);
    auto *layout = new QVBoxLayout(&window);
    auto *list = new CardList;
    layout->addWidget(list);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    const std::vector<AppRowState> rows = catalog(1000);
    const auto bind = [&rows](AppCard *card, int index) {
        card->rebuild(
            rows[size_t(index)], [] {}, [] {});
    };
    QElapsedTimer timer;
    timer.start();
    list->rebuild(int(rows.size()), bind);
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&frame);
    const double firstFrame = ms(timer);
    const int built = list->builtCount();

    timer.restart();
    constexpr int notifications = 200;
    for (int i = 0; i < notifications; ++i)
        list->rebuild(int(rows.size()), bind);
    const double perNotification = ms(timer) / notifications;

    timer.restart();
    window.render(&frame);
    const double repaint = ms(timer);

    timer.restart();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    window.render(&frame);
    const double toEnd = ms(timer);

    std::printf("1000 entries: list shown and first frame painted in %.1f ms (%d cards built)\n",
                firstFrame, built);
    std::printf("1000 entries: one controller notification rebinds the built cards in %.2f ms\n",
                perNotification);
    std::printf("1000 entries: a frame of the list painted in %.1f ms\n", repaint);
    std::printf(
        "1000 entries: scrolled to the end (every card built) and painted in %.1f ms (%d cards)\n",
        toEnd, list->builtCount());
    return 0;
}
