/*
 * Builds the launcher's exceptions with two texts: the plain message and a printed form with the
 * prefix of its kind. The printed form is composed in the constructor and stored as UTF-8, so
 * what() can return a pointer that lives as long as the exception. printedError() turns a caught
 * failure back into a QString.
 */
#include "support/errors.h"

OrvaneError::OrvaneError(QString message, const QString &printed)
    : _message(std::move(message)), _printed(printed.toUtf8())
{
}

GeneralException::GeneralException(const QString &message)
    : OrvaneError(message, QStringLiteral("Exception: ") + message)
{
}

StateError::StateError(const QString &message)
    : OrvaneError(message, QStringLiteral("Bad state: ") + message)
{
}

UnsupportedError::UnsupportedError(const QString &message)
    : OrvaneError(message, QStringLiteral("Unsupported operation: ") + message)
{
}

FormatError::FormatError(const QString &message)
    : OrvaneError(message, QStringLiteral("FormatException: ") + message)
{
}

JsonTypeError::JsonTypeError(const QString &message)
    : OrvaneError(message, QStringLiteral("TypeError: ") + message)
{
}

// The two-argument arg() fills both places in one pass, so a %2 inside the message, as in an
// escaped %2F, stays as it is.
HttpError::HttpError(const QString &message, const QString &url)
    : OrvaneError(message, QStringLiteral("HttpException: %1, uri = %2").arg(message, url)),
      _url(url)
{
}

namespace {

// With an OS error the text reads: FileSystemException: Cannot open, path = '/a' (OS Error:
// Permission denied). The last part is formatted apart, so a %1 in the path is not taken for its
// placeholder.
QString fileSystemPrinted(const QString &message, const QString &path, const QString &osError)
{
    QString printed = QStringLiteral("FileSystemException: %1, path = '%2'").arg(message, path);
    if (!osError.isEmpty())
        printed += QStringLiteral(" (OS Error: %1)").arg(osError);
    return printed;
}

} // namespace

FileSystemError::FileSystemError(const QString &message, const QString &path,
                                 const QString &osError)
    : OrvaneError(message, fileSystemPrinted(message, path, osError)), _path(path)
{
}

// message() is the OS error alone; the command appears only in the printed form, joined with
// spaces and unquoted.
ProcessError::ProcessError(const QString &osError, const QString &program,
                           const QStringList &arguments)
    : OrvaneError(osError,
                  QStringLiteral("ProcessException: %1\n  Command: %2")
                      .arg(osError, (QStringList{program} + arguments).join(QLatin1Char(' '))))
{
}

// QString::number() drops trailing zeros: a limit of 30.0 prints as 30, one of 2.5 as 2.5.
ProcessTimeoutError::ProcessTimeoutError(const QString &program, double limitSeconds)
    : GeneralException(QStringLiteral("%1 did not finish within %2 seconds.")
                           .arg(program, QString::number(limitSeconds)))
{
}

QString printedError(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

QString printedError(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the object behind the pointer is reached; the pointer must not be
        // null.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return printedError(error);
    } catch (...) {
        return QStringLiteral("an error of unknown kind");
    }
}
