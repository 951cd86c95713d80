#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The demo site (tools/demo_site.py) as a child process of the test, and its demo file-system root.
class DemoSiteProcess
{
public:
    ~DemoSiteProcess();

    // Serves on the port (0: a free one) and yields once it listens; false when it did not start.
    // The launcher in the site's image starts `launcherProgram`, or else ORVANE_DEMO_PROGRAM.
    // `options` go to the site's serve command as they are (such as "--installer-pause 0").
    bool start(const QString &port, const QString &launcherVersion,
               const QString &launcherProgram = {}, const QStringList &options = {});
    QString baseUrl() const { return _baseUrl; }
    // The 6-digit code the site "emailed" to the address, or "" when none came within 10 seconds.
    QString emailedCode(const QString &email);

    // Lays out a demo file-system root in the folder.
    static bool prepareRoot(const QString &folder);
    static QString toolsDirectory();

private:
    QProcess _process;
    QByteArray _output;
    QString _baseUrl;
};
