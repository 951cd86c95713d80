/*
 * Writes and reads whole files; a failed write is reported without throwing, so the calling test
 * runs on.
 */
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

void TestFiles::write(const QString &path, const QByteArray &content)
{
    // Opening a file for writing does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << qPrintable(path);
        return;
    }
    file.write(content);
}

QByteArray TestFiles::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
