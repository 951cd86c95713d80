#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for tests.
class TestFiles
{
public:
    // Writes (replacing) a file, creating its folder; a file that cannot be written fails the test.
    static void write(const QString &path, const QByteArray &content);
    // The file's bytes, or nothing when it cannot be read.
    static QByteArray read(const QString &path);
};
