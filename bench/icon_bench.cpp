// Oversized icons from a hostile site: nine 5000 × 5000 PNG files (110 KB each, 100 MB each when
// decoded) and one 4 MB SVG document, each behind its own card. Reports the longest stall of the
// UI thread while they load (a 2 ms timer's largest gap) beside the same measure for an idle bare
// window over the same time, alternated round by round, and the resident memory they leave.
#include "loopback_site.h"
#include "screens/home/app_icon.h"
#include "screens/home/icon_loader.h"
#include "test_images.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr int pngIcons = 9;

QByteArray largeSvg()
{
    QByteArray document = R"(<svg xmlns="http://www.w3.org/2000/svg" width="56" height="56">)";
    while (document.size() < 4000000)
        document += R"(<rect x="1" y="1" width="54" height="54" fill="#36a" opacity="0.01"/>)";
    return document + "</svg>";
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The largest gap between two turns of a 2 ms timer on the UI thread until `done` holds.
template <typename Done> double longestStallMs(Done done, qint64 atLeastMs = 0)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start(2);
    if (!QTest::qWaitFor([&] { return done() && clock.elapsed() >= atLeastMs; }, 600000))
        std::printf("gave up waiting after 600 s\n");
    return longest / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoopbackSite site;
    const QByteArray png = TestImages::png({5000, 5000}, QColor(0x33, 0x66, 0x99));
    const QByteArray svg = largeSvg();
    std::printf("png %lld bytes, svg %lld bytes\n", qint64(png.size()), qint64(svg.size()));
    QWidget window;
    window.resize(400, 400);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QSet<QString> finished;
    QObject::connect(&IconLoader::instance(), &IconLoader::finished,
                     [&](const QString &iconUrl, QSize) { finished.insert(iconUrl); });

    const double startMb = residentMegabytes();
    std::vector<double> stalls, references, ratios;
    for (int round = 0; round < rounds; ++round) {
        // Fresh addresses each round: nothing comes from the loader's memory.
        std::vector<std::unique_ptr<AppIcon>> icons;
        QElapsedTimer loading;
        loading.start();
        finished.clear();
        for (int i = 0; i <= pngIcons; ++i) {
            const bool isSvg = i == pngIcons;
            const QString path = QStringLiteral("/r%1/icon%2.%3")
                                     .arg(round)
                                     .arg(i)
                                     .arg(isSvg ? QStringLiteral("svg") : QStringLiteral("png"));
            site.route(
                "GET", path.toUtf8(),
                SiteResponse::text(isSvg ? svg : png, isSvg ? "image/svg+xml" : "image/png"));
            icons.push_back(std::make_unique<AppIcon>(&window));
            icons.back()->show();
            icons.back()->rebuild(site.url(path), QStringLiteral("Quillmere"));
        }
        const double stall = longestStallMs([&] { return finished.size() > pngIcons; });
        const qint64 took = loading.elapsed();
        icons.clear();
        const double reference = longestStallMs([] { return true; }, took);
        stalls.push_back(stall);
        references.push_back(reference);
        ratios.push_back(stall / std::max(reference, 0.001));
        std::printf("round %d: loading %lld ms, longest UI stall %.1f ms (idle window %.1f ms), "
                    "resident %.0f MB\n",
                    round + 1, took, stall, reference, residentMegabytes());
    }
    std::printf("longest UI stall: median %.1f ms (idle window %.1f ms); ratio median %.2f, "
                "min %.2f, max %.2f\n",
                median(stalls), median(references), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("resident memory: %.0f MB before the first icon, %.0f MB after %d rounds of %d "
                "icons with their cards gone\n",
                startMb, residentMegabytes(), rounds, pngIcons + 1);
    return 0;
}
