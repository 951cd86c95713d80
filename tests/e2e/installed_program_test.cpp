/*
 * Installs the build into a temporary prefix and runs the program from there without a display. A
 * driver preloaded into the program answers over a socket in the same folder, and the process's
 * memory map tells which copies of the libraries were really loaded. The map has to be read while
 * the program still runs, so closing it comes last.
 */
#include "program_driver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The shared libraries a running process has loaded whose file names start with `prefix`.
QStringList loadedLibraries(qint64 pid, const QString &prefix)
{
    // If the map cannot be opened the list is empty, which the caller's count check reports.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The path is the last column and starts at the line's first slash; mappings without a
        // file have none and are skipped below. A library is mapped in several pieces, hence the
        // check for duplicates.
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        if (line.contains('/') && QFileInfo(path).fileName().startsWith(prefix) &&
            !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

// What `cmake --install build --prefix P` puts in P starts from P alone: the program shows its
// sign-in screen with App and AppCore from P, none from the build folder.
TEST(InstalledProgramTest, StartsFromThePrefixToItsFirstFrame)
{
    // Declared before the processes so that the folder is removed only after they are destroyed.
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ORVANE_BINARY_DIR),
                   QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_E2E_DRIVER));
    environment.insert(QStringLiteral("ORVANE_E2E_DRIVER_SOCKET"),
                       prefix.filePath(QStringLiteral("driver")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(prefix.filePath(QStringLiteral("bin/orvane-core")), {});
    ASSERT_TRUE(program.waitForStarted());
    ProgramDriver driver;
    ASSERT_TRUE(driver.connectTo(prefix.filePath(QStringLiteral("driver")), 20s));
    EXPECT_GE(driver.waitForPaint(QStringLiteral("Sign in to Orvane Core"), 30s), 0);

    // The prefix "libApp" matches App and AppCore alike, so exactly two paths are expected.
    const QStringList ours = loadedLibraries(program.processId(), QStringLiteral("libApp"));
    EXPECT_EQ(ours.size(), 2) << ours.join(QLatin1Char(' ')).toStdString();
    for (const QString &library : ours)
        EXPECT_TRUE(library.startsWith(prefix.path() + QLatin1Char('/'))) << library.toStdString();

    driver.closeWindow();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
