/*
 * Runs the demo site's script as a child process and learns from its standard output what a test
 * needs: first the address it serves on, later the codes it prints. start() must come first, as it
 * launches the process and sets the output buffer that emailedCode() then extends and searches.
 */
#include "demo_site_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>

DemoSiteProcess::~DemoSiteProcess()
{
    _process.kill();
    _process.waitForFinished();
}

QString DemoSiteProcess::toolsDirectory()
{
    return QStringLiteral(ORVANE_SOURCE_DIR "/tools");
}

bool DemoSiteProcess::prepareRoot(const QString &folder)
{
    const QStringList arguments{toolsDirectory() + QStringLiteral("/demo_site.py"),
                                QStringLiteral("prepare-root"), folder};
    // execute() blocks until the script ends and gives a negative value if it crashed or could not
    // start, so those count as failure too.
    return QProcess::execute(QStringLiteral("python3"), arguments) == 0;
}

bool DemoSiteProcess::start(const QString &port, const QString &launcherVersion,
                            const QString &launcherProgram, const QStringList &options)
{
    QStringList arguments{toolsDirectory() + QStringLiteral("/demo_site.py"),
                          QStringLiteral("serve"),
                          QStringLiteral("--port"),
                          port,
                          QStringLiteral("--launcher-version"),
                          launcherVersion};
    if (!launcherProgram.isEmpty())
        arguments << QStringLiteral("--launcher-program") << launcherProgram;
    arguments << options;
    _process.start(QStringLiteral("python3"), arguments);
    if (!_process.waitForReadyRead(20000))
        return false;
    _output = _process.readAllStandardOutput();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Demo site on (http://127\\.0\\.0\\.1:\\d+)"))
            .match(QString::fromUtf8(_output));
    // With port 0 the chosen port is known only from this line; without a match the base URL stays
    // empty.
    _baseUrl = match.captured(1);
    return match.hasMatch();
}

QString DemoSiteProcess::emailedCode(const QString &email)
{
    const QRegularExpression line(QStringLiteral("Verification code for %1: (\\d{6})")
                                      .arg(QRegularExpression::escape(email)));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // Searching the whole buffer finds a code printed before this call, or one that arrived in
        // pieces.
        _output += _process.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(_output));
        if (match.hasMatch())
            return match.captured(1);
        _process.waitForReadyRead(200);
    }
    return {};
}
