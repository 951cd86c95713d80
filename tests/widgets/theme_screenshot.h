#pragma once

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Writes what a person sees of a widget into <build>/screenshots/<name>.png so that they can look
// at it: the widget, with the windows that lie over its window (an open dialog) drawn in place.
// Returns the file's path, or an empty text when the build folder is not known.
inline QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString buildDir = qEnvironmentVariable("ORVANE_TEST_BUILD_DIR");
    if (buildDir.isEmpty())
        return {};
    QDir dir(buildDir);
    dir.mkpath(QStringLiteral("screenshots"));
    const QString path = dir.filePath(QStringLiteral("screenshots/%1.png").arg(name));
    QPixmap shot = widget->grab();
    QPainter painter(&shot);
    for (QWidget *over : QApplication::topLevelWidgets()) {
        const QWidget *owner = over->parentWidget();
        if (over->isVisible() && owner && owner->window() == widget->window())
            painter.drawPixmap(over->pos() - widget->mapToGlobal(QPoint(0, 0)), over->grab());
    }
    painter.end();
    return shot.save(path) ? path : QString();
}
