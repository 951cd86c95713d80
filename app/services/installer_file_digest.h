#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// The SHA-256 digest of a file on disk, read in chunks with the event loop turning between them so
// that a large installer does not freeze the window.
class InstallerFileDigest
{
public:
    // Lower-case hexadecimal. Fails with a FileSystemError when the file cannot be read.
    static QCoro::Task<QByteArray> sha256Hex(QString path);
};
