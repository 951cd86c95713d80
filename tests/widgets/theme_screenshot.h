#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Writes what a widget shows into <build>/screenshots/<name>.png so that a person can look at it.
// Returns the file's path, or an empty text when the build folder is not known.
inline QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString buildDir = qEnvironmentVariable("ORVANE_TEST_BUILD_DIR");
    if (buildDir.isEmpty())
        return {};
    QDir dir(buildDir);
    dir.mkpath(QStringLiteral("screenshots"));
    const QString path = dir.filePath(QStringLiteral("screenshots/%1.png").arg(name));
    return widget->grab().save(path) ? path : QString();
}
