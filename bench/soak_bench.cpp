// A month of use in minutes: the launcher's core as the program runs it (the controller with its
// services and HTTP client, the keychain, the preferences file and the desktop notifications)
// through 2,000 silent refreshes, each standing for an hour, while updates appear and go away;
// 200 downloads and installs of 1 MiB installers, some broken off mid-body and some with a wrong
// checksum; and 300 sign-ins and sign-outs. It reports this process's resident memory, the heap in
// use (what the program's allocations hold, apart from what the allocator keeps for reuse), open
// file descriptors and threads, and the files of the downloads folder, after a warm-up (the first
// tenth of the work) and after each further tenth, against the goals: resident memory grows by at
// most 1 MiB after the warm-up, descriptors and threads come back to their warm-up counts, and the
// downloads folder holds only finished, verified installers.
//
//   soak_bench [hours, default 2000]
//
// Its reference is its own warm-up: the rounds after it do the same work, and the figures are the
// median and the spread of what each round added, never one round alone.
//
// It runs on a private session bus with a gnome-keyring unlocked on it
// (tests/keychain/run_on_private_bus.sh, which it starts itself). The maker's site (the tests'
// loopback site and account service) and the desktop's notification server (which closes each
// notification 50 ms after showing it, as a daemon's display time ends) run in a child process,
// this program started with --site, so that this process holds only what the launcher holds. The
// tools it starts are shell scripts standing in for `open`, `xattr` and PlistBuddy. It stops with
// an error after 15 minutes, whatever it has reached.
#include "await_task.h"
#include "controllers/orvane_core_controller.h"
#include "fake_account_service.h"
#include "fake_tool.h"
#include "loopback_site.h"
#include "machine_load.h"
#include "platform/platform_registry.h"
#include "platform_fakes.h"
#include "plugins/dbus_desktop_notifications.h"
#include "plugins/keychain_secure_store.h"
#include "plugins/settings_preferences_store.h"
#include "process_memory.h"
#include "samples.h"
#include "services/orvane_auth_service.h"
#include "services/update_notification_service.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int kDefaultHours = 2000;
constexpr int kRounds = 10;
constexpr qint64 kInstallerBytes = 1024 * 1024;
constexpr auto kTimeBound = 15min;
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("correct horse");

// The site's offer and the user's actions, hour by hour: the same in this process and the site's.
namespace Plan {

// A new release every 40 hours; installed at 2.0.0 when the month begins.
QString tarnwickVersion(int hour)
{
    return QStringLiteral("2.%1.0").arg(1 + hour / 40);
}

// Offered for 30 hours, then withdrawn for 30; a new release every 60 hours.
std::optional<QString> quillVersion(int hour)
{
    if (hour / 30 % 2 == 1)
        return std::nullopt;
    return QStringLiteral("1.%1.0").arg(1 + hour / 60);
}

// A newer launcher for 50 hours of every 400, a new version each time.
std::optional<QString> launcherVersion(int hour)
{
    if (hour % 400 < 100 || hour % 400 >= 150)
        return std::nullopt;
    return QStringLiteral("1.%1.0").arg(1 + hour / 400);
}

bool downloadDue(int hour)
{
    return hour % 10 == 5;
}

enum class Outcome { installed, brokenOff, wrongChecksum };

// Of every ten downloads, two break off half-way and one has a wrong checksum.
Outcome downloadOutcome(int hour)
{
    switch (hour / 10 % 10) {
    case 3:
    case 7:
        return Outcome::brokenOff;
    case 9:
        return Outcome::wrongChecksum;
    default:
        return Outcome::installed;
    }
}

bool signInDue(int hour)
{
    const int step = hour % 20;
    return step == 2 || step == 9 || step == 16;
}

} // namespace Plan

struct App
{
    const char *id;
    const char *bundle;
};
const App kTarnwick{"tarnwick", "Tarnwick"};
const App kQuill{"quill", "Quill"};

QString installerName(const App &app)
{
    return QString::fromLatin1(app.bundle) + QStringLiteral(".dmg");
}

// An installer of 1 MiB whose first line names the bundle and version it installs (the `open`
// stand-in reads it); the rest is filler that differs from one version to the next.
QByteArray installerBody(const QString &bundle, const QString &version)
{
    QByteArray body = (bundle + QLatin1Char(' ') + version + QLatin1Char('\n')).toUtf8();
    const QByteArray seed = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    body.reserve(kInstallerBytes);
    while (body.size() < kInstallerBytes)
        body.append(seed);
    body.truncate(kInstallerBytes);
    return body;
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// ---- The site's process ----

// The desktop's notification server: counts what it shows and reports each notification closed
// 50 ms later, as a daemon does when a notification's display time ends.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    int shown = 0;

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &,
                const QStringList &, const QVariantMap &, int)
    {
        const uint id = uint(++shown);
        QTimer::singleShot(50ms, this, [this, id] { Q_EMIT NotificationClosed(id, 1); });
        return id;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

// The maker's site as the plan has it in the current hour.
class SoakSite
{
public:
    SoakSite() : _account(_site)
    {
        _account.addAccount(kEmail, kPassword);
        const QByteArray base = _site.baseUrl().toUtf8();
        _site.route("GET", "/downloads/orvane-core/catalog.json",
                    SiteResponse::json(R"({"baseUrl": ")" + base + R"(", "apps": [
            {"id": "tarnwick", "name": "Tarnwick", "latestManifest": "/downloads/tarnwick/latest.json",
             "mac": {"bundleName": "Tarnwick.app"}},
            {"id": "quill", "name": "Quill", "latestManifest": "/downloads/quill/latest.json",
             "mac": {"bundleName": "Quill.app"}},
            {"id": "ostrel", "name": "Ostrel", "comingSoon": true}]})"));
        for (const App *app : {&kTarnwick, &kQuill}) {
            const QByteArray folder = QByteArray("/downloads/") + app->id + '/';
            _site.route("GET", folder + "latest.json",
                        [this, app](const SiteRequest &) { return manifest(*app); });
            _site.route("GET", folder + installerName(*app).toUtf8(),
                        [this, app](const SiteRequest &) { return installer(*app); });
        }
        _site.route("GET", "/downloads/orvane-core/latest.json",
                    [this](const SiteRequest &) { return launcherManifest(); });
    }

    QString baseUrl() const { return _site.baseUrl(); }

    void setHour(int hour)
    {
        _hour = hour;
        offer(kTarnwick, Plan::tarnwickVersion(hour));
        offer(kQuill, Plan::quillVersion(hour));
    }

private:
    struct Offer
    {
        QString version;
        QByteArray installer;
    };

    void offer(const App &app, const std::optional<QString> &version)
    {
        std::optional<Offer> &current = _offers[app.id];
        if (!version)
            current.reset();
        else if (!current || current->version != *version)
            current = Offer{*version, installerBody(QString::fromLatin1(app.bundle), *version)};
    }

    SiteResponse manifest(const App &app) const
    {
        const std::optional<Offer> &offer = _offers.at(app.id);
        if (!offer)
            return SiteResponse::text("not found", "text/plain", 404);
        const QByteArray digest = Plan::downloadOutcome(_hour) == Plan::Outcome::wrongChecksum
                                      ? QByteArray(64, '0')
                                      : sha256Hex(offer->installer);
        const QByteArray file = installerName(app).toUtf8();
        return SiteResponse::json(R"({"version": ")" + offer->version.toUtf8() +
                                  R"(", "downloadUrl": "/downloads/)" + app.id + '/' + file +
                                  R"(", "filename": ")" + file + R"(", "sha256": ")" + digest +
                                  R"("})");
    }

    SiteResponse installer(const App &app) const
    {
        const std::optional<Offer> &offer = _offers.at(app.id);
        if (!offer)
            return SiteResponse::text("not found", "text/plain", 404);
        SiteResponse response = SiteResponse::text(offer->installer, "application/octet-stream");
        if (Plan::downloadOutcome(_hour) == Plan::Outcome::brokenOff)
            response.breakAfterBytes = kInstallerBytes / 2;
        return response;
    }

    SiteResponse launcherManifest() const
    {
        const std::optional<QString> version = Plan::launcherVersion(_hour);
        if (!version)
            return SiteResponse::text("not found", "text/plain", 404);
        return SiteResponse::json(R"({"version": ")" + version->toUtf8() +
                                  R"(", "downloadUrl": "/downloads/orvane-core/OrvaneCore.dmg",
                                     "filename": "OrvaneCore.dmg"})");
    }

    LoopbackSite _site;
    FakeAccountService _account;
    int _hour = 0;
    // The release each application offers, by id.
    std::map<std::string, std::optional<Offer>> _offers;
};

// The site's process. Prints the site's address, then answers one line per line of its input:
// "hour N" sets the hour ("ok"), "shown" tells how many notifications the server showed. Ends
// when its input ends.
int serveSite()
{
    SoakSite site;
    NotificationServer notifications;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::printf("%s\n", qPrintable(site.baseUrl()));
    std::fflush(stdout);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, read);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> command = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (command.value(0) == "hour") {
                site.setHour(command.value(1).toInt());
                std::printf("ok\n");
            } else {
                std::printf("%d\n", notifications.shown);
            }
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}

// ---- This process: the launcher's core ----

// The site's process, driven line by line.
class SiteProcess
{
public:
    ~SiteProcess()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000))
            _process.kill();
    }

    bool start()
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--site")});
        if (!_process.waitForStarted() || !waitForLine())
            return false;
        _baseUrl = QString::fromUtf8(_process.readLine().trimmed());
        return _baseUrl.startsWith(QLatin1String("http://"));
    }

    QString baseUrl() const { return _baseUrl; }
    void setHour(int hour) { ask("hour " + QByteArray::number(hour)); }
    int notificationsShown() { return ask("shown").toInt(); }

private:
    bool waitForLine()
    {
        while (!_process.canReadLine()) {
            if (!_process.waitForReadyRead(20000))
                return false;
        }
        return true;
    }

    // Blocks the event loop for the moment the site takes to answer: nothing of the launcher's
    // runs between two steps of the plan.
    QByteArray ask(const QByteArray &line)
    {
        _process.write(line + '\n');
        if (!waitForLine()) {
            std::fprintf(stderr, "soak_bench: the site did not answer \"%s\"\n", line.constData());
            std::exit(1);
        }
        return _process.readLine().trimmed();
    }

    QProcess _process;
    QString _baseUrl;
};

struct Footprint
{
    qint64 residentKb = 0;
    // What the program's allocations hold, apart from what the allocator keeps for reuse.
    qint64 heapInUseKb = 0;
    int descriptors = 0;
    int threads = 0;
    QStringList downloads;
};

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Threads:\\s+(\\d+)"))
                                              .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Measured once what was put off to the event loop (deleted objects, queued signals) has run.
Footprint footprintOf(const QString &downloads)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    Footprint footprint;
    footprint.residentKb = ProcessMemory::statusKb(QStringLiteral("self"), QStringLiteral("VmRSS"));
    footprint.heapInUseKb = qint64(mallinfo2().uordblks / 1024);
    // Counted without the descriptor that reads the folder.
    footprint.descriptors =
        int(QDir(QStringLiteral("/proc/self/fd"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                .size()) -
        1;
    footprint.threads = threadCount();
    footprint.downloads = filesIn(downloads);
    return footprint;
}

QString footprintText(const Footprint &footprint)
{
    return QStringLiteral("resident %1 MiB (heap in use %2 MiB), %3 descriptors, %4 threads, "
                          "downloads folder: %5")
        .arg(double(footprint.residentKb) / 1024.0, 0, 'f', 2)
        .arg(double(footprint.heapInUseKb) / 1024.0, 0, 'f', 2)
        .arg(footprint.descriptors)
        .arg(footprint.threads)
        .arg(footprint.downloads.isEmpty() ? QStringLiteral("empty")
                                           : footprint.downloads.join(QStringLiteral(", ")));
}

// The user's month: the controller's silent refresh every hour, downloads and installs, signing
// in and out, on the program's own platform services.
class Month
{
public:
    Month(SiteProcess &site, const QString &folder)
        : _site(site), _root(folder + QStringLiteral("/root")),
          _downloads(folder + QStringLiteral("/downloads")), _open(folder, QStringLiteral("open")),
          _xattr(folder, QStringLiteral("xattr")),
          _plistBuddy(made(_root + QStringLiteral("/usr/libexec")), QStringLiteral("PlistBuddy"))
    {
        // The stand-in of `open` installs the bundle and version an installer's first line names;
        // PlistBuddy's prints the version the stand-in wrote.
        _open.runShell("read -r bundle version < \"$1\" || exit 1\ncontents='" + _root.toUtf8() +
                       "/Applications/'\"$bundle\"'.app/Contents'\n"
                       "mkdir -p \"$contents\" && printf '%s' \"$version\" > "
                       "\"$contents/Info.plist\"");
        _plistBuddy.runShell(R"([ -f "$3" ] || exit 1; cat "$3")");
        TestFiles::write(_root + QStringLiteral("/Applications/Tarnwick.app/Contents/Info.plist"),
                         "2.0.0");

        ControllerSettings settings;
        settings.catalog.siteBaseUrl = site.baseUrl();
        settings.installedVersions.fileSystemRoot = _root;
        settings.installedVersions.home = made(folder + QStringLiteral("/home"));
        settings.installer.fileSystemRoot = _root;
        settings.installer.downloadsDirectory = _downloads;
        settings.installer.openTool = _open.path();
        settings.installer.xattrTool = _xattr.path();
        settings.installRefreshPause = 0ms;
        _controller = ZivovuRedeController::create(settings);
    }

    ~Month() { _controller->dispose(); }

    QString downloads() const { return _downloads; }

    QCoro::Task<void> live(int fromHour, int toHour)
    {
        for (int hour = fromHour; hour < toHour; ++hour) {
            _site.setHour(hour);
            co_await _controller->refresh(true);
            ++refreshes;
            if (Plan::downloadDue(hour))
                co_await download(hour);
            if (Plan::signInDue(hour))
                co_await signInAndOut();
        }
    }

    // Whether every file of the downloads folder is the installer the last download of its name
    // fetched and verified, and nothing else is there.
    bool downloadsAreVerifiedInstallers() const
    {
        if (filesIn(_downloads) != QStringList(_installed.keys()))
            return false;
        for (auto file = _installed.begin(); file != _installed.end(); ++file) {
            const QString bundle = file.key().chopped(int(qstrlen(".dmg")));
            const QByteArray kept = TestFiles::read(_downloads + QLatin1Char('/') + file.key());
            if (sha256Hex(kept) != sha256Hex(installerBody(bundle, *file)))
                return false;
        }
        return true;
    }

    int refreshes = 0;
    int installed = 0;
    int brokenOff = 0;
    int wrongChecksum = 0;
    int signIns = 0;
    // Steps that did not end as the plan has them.
    QStringList surprises;

private:
    static QString made(const QString &path)
    {
        QDir().mkpath(path);
        return path;
    }

    std::shared_ptr<AppRowState> row(const char *id) const
    {
        for (const std::shared_ptr<AppRowState> &row : _controller->rows()) {
            if (row->entry.id == QLatin1String(id))
                return row;
        }
        return nullptr;
    }

    // An update when there is one, else an application not installed yet, else Tarnwick again.
    const App &downloadTarget() const
    {
        const std::shared_ptr<AppRowState> quill = row(kQuill.id);
        if (row(kTarnwick.id)->status.state != InstallState::updateAvailable && quill &&
            quill->status.latest && quill->status.state != InstallState::upToDate)
            return kQuill;
        return kTarnwick;
    }

    QCoro::Task<void> download(int hour)
    {
        const App &app = downloadTarget();
        const QString version = row(app.id)->status.latest->version;
        co_await _controller->installOrUpdate(QString::fromLatin1(app.id));
        const std::shared_ptr<AppRowState> after = row(app.id);
        const Plan::Outcome expected = Plan::downloadOutcome(hour);
        const QString name = installerName(app);
        if (!after->error && after->status.installed.version == version &&
            expected == Plan::Outcome::installed) {
            ++installed;
            _installed.insert(name, version);
            co_return;
        }
        _installed.remove(name);
        const bool checksum = after->error && after->error->contains(QLatin1String("Checksum"));
        if (expected == Plan::Outcome::wrongChecksum && checksum)
            ++wrongChecksum;
        else if (expected == Plan::Outcome::brokenOff && after->error && !checksum)
            ++brokenOff;
        else
            surprises << QStringLiteral("hour %1, %2 %3: %4")
                             .arg(hour)
                             .arg(QLatin1String(app.id), version,
                                  after->error.value_or(QStringLiteral("installed")));
    }

    QCoro::Task<void> signInAndOut()
    {
        OrvaneAuthService &auth = OrvaneAuthService::instance();
        const std::optional<QString> refused = co_await auth.signInWithPassword(kEmail, kPassword);
        if (refused || !auth.isSignedIn())
            surprises << QStringLiteral("sign-in: ") +
                             refused.value_or(QStringLiteral("no session"));
        try {
            co_await auth.signOut();
        } catch (const std::exception &failure) {
            surprises << QStringLiteral("sign-out: ") + QString::fromUtf8(failure.what());
        }
        if (!refused && !auth.isSignedIn())
            ++signIns;
    }

    SiteProcess &_site;
    QString _root;
    QString _downloads;
    FakeTool _open;
    FakeTool _xattr;
    FakeTool _plistBuddy;
    std::shared_ptr<ZivovuRedeController> _controller;
    // By file name: the version the last download of that name installed.
    QMap<QString, QString> _installed;
};

void registerPlatformServices()
{
    PlatformRegistry &registry = PlatformRegistry::instance();
    registry.setPreferences(std::make_shared<SettingsPreferencesStore>());
    registry.setSecureStore(std::make_shared<KeychainSecureStore>());
    registry.setNotifications(std::make_shared<DbusDesktopNotifications>());
}

QString kibText(double kb)
{
    return QStringLiteral("%1%2 KiB")
        .arg(kb >= 0 ? QStringLiteral("+") : QString())
        .arg(kb, 0, 'f', 0);
}

int runMonth(int hours)
{
    QTimer::singleShot(kTimeBound, [] {
        std::fprintf(stderr, "soak_bench: stopped after %lld minutes, unfinished\n",
                     static_cast<long long>(kTimeBound.count()));
        std::_Exit(1);
    });
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    QTemporaryDir folder;
    SiteProcess site;
    if (!folder.isValid() || !site.start()) {
        std::fprintf(stderr, "soak_bench: the site did not start\n");
        return 1;
    }
    registerPlatformServices();
    awaitTask(UpdateNotificationService::instance().initialize());
    OrvaneAuthService::resetInstance(
        {OrvaneGraphql({site.baseUrl() + QStringLiteral("/api/core/graphql")}), true});
    awaitTask(OrvaneAuthService::instance().initialize());

    Month month(site, folder.path());
    QElapsedTimer clock;
    clock.start();
    const int roundHours = hours / kRounds;
    awaitTask(month.live(0, roundHours));
    const Footprint warm = footprintOf(month.downloads());
    const int notifiedInWarmUp = site.notificationsShown();
    std::printf("After the warm-up (%d hours): %s\n", roundHours, qPrintable(footprintText(warm)));
    Samples growth;
    Samples heapGrowth;
    Footprint last = warm;
    for (int round = 1; round < kRounds; ++round) {
        awaitTask(month.live(round * roundHours, (round + 1) * roundHours));
        const Footprint now = footprintOf(month.downloads());
        std::printf("After %d hours: %s\n", (round + 1) * roundHours,
                    qPrintable(footprintText(now)));
        growth.add(double(now.residentKb - last.residentKb));
        heapGrowth.add(double(now.heapInUseKb - last.heapInUseKb));
        last = now;
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    const int notified = site.notificationsShown();

    const double grown = double(last.residentKb - warm.residentKb);
    const bool memoryHeld = grown <= 1024;
    const bool descriptorsBack = last.descriptors == warm.descriptors;
    const bool threadsBack = last.threads == warm.threads;
    const bool downloadsVerified = month.downloadsAreVerifiedInstallers();
    std::printf("\n%d refreshes, %d downloads (%d installed, %d broken off mid-body, %d with a "
                "wrong checksum), %d sign-ins and sign-outs, %d notifications shown, in %.0f s\n",
                month.refreshes, month.installed + month.brokenOff + month.wrongChecksum,
                month.installed, month.brokenOff, month.wrongChecksum, month.signIns, notified,
                seconds);
    std::printf("Resident memory after the warm-up: %s (goal: at most +1024 KiB): %s\n",
                qPrintable(kibText(grown)), memoryHeld ? "met" : "MISSED");
    std::printf("  per round of %d hours: median %s (%s to %s over %d rounds)\n", roundHours,
                qPrintable(kibText(growth.median())), qPrintable(kibText(growth.lowest())),
                qPrintable(kibText(growth.highest())), growth.count());
    // Each notification shown leaves its flag in the preferences, which nothing removes.
    std::printf("Heap in use after the warm-up: %s, with %d notification flags written meanwhile; "
                "per round: median %s (%s to %s)\n",
                qPrintable(kibText(double(last.heapInUseKb - warm.heapInUseKb))),
                notified - notifiedInWarmUp, qPrintable(kibText(heapGrowth.median())),
                qPrintable(kibText(heapGrowth.lowest())),
                qPrintable(kibText(heapGrowth.highest())));
    std::printf("File descriptors: %d after the warm-up, %d at the end: %s\n", warm.descriptors,
                last.descriptors, descriptorsBack ? "met" : "MISSED");
    std::printf("Threads: %d after the warm-up, %d at the end: %s\n", warm.threads, last.threads,
                threadsBack ? "met" : "MISSED");
    std::printf("Downloads folder holds only finished, verified installers: %s\n",
                downloadsVerified ? "met" : "MISSED");
    for (const QString &surprise : month.surprises)
        std::printf("Not as planned: %s\n", qPrintable(surprise));
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    PlatformFakes::clearRegistry();
    const bool met = memoryHeld && descriptorsBack && threadsBack && downloadsVerified;
    return met && month.surprises.isEmpty() ? 0 : 1;
}

// The benchmark runs on a bus and keyring of its own: started outside, it starts itself again
// through the tests' private-bus script.
void runOnPrivateBus(char **argv)
{
    qputenv("ORVANE_SOAK_ON_PRIVATE_BUS", "1");
    std::vector<char *> arguments{const_cast<char *>(PRIVATE_BUS_SCRIPT),
                                  const_cast<char *>("--keyring")};
    for (char **argument = argv; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    ::execv(PRIVATE_BUS_SCRIPT, arguments.data());
    std::perror("soak_bench: " PRIVATE_BUS_SCRIPT);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    const bool site = argc > 1 && std::strcmp(argv[1], "--site") == 0;
    if (!site && qEnvironmentVariableIsEmpty("ORVANE_SOAK_ON_PRIVATE_BUS"))
        runOnPrivateBus(argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Labs"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane Core"));
    if (site)
        return serveSite();
    const int hours = argc > 1 ? std::atoi(argv[1]) : kDefaultHours;
    if (hours < kRounds) {
        std::fprintf(stderr, "usage: soak_bench [hours, at least %d]\n", kRounds);
        return 2;
    }
    return runMonth(hours);
}

#include "soak_bench.moc"
