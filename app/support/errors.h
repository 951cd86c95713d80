#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>

// The launcher's failures. what() is the printed form a screen shows: a kind prefix and the
// message.
class OrvaneError : public std::exception
{
public:
    const char *what() const noexcept override { return _printed.constData(); }
    QString printed() const { return QString::fromUtf8(_printed); }
    const QString &message() const { return _message; }

protected:
    OrvaneError(QString message, const QString &printed);

private:
    QString _message;
    QByteArray _printed;
};

// A general failure: "Exception: " + message.
class GeneralException : public OrvaneError
{
public:
    explicit GeneralException(const QString &message);
};

// A failed consistency check: "Bad state: " + message.
class StateError : public OrvaneError
{
public:
    explicit StateError(const QString &message);
};

// An input the operation does not handle: "Unsupported operation: " + message.
class UnsupportedError : public OrvaneError
{
public:
    explicit UnsupportedError(const QString &message);
};

// A document that is not of the expected form (undecodable text, invalid JSON, a manifest
// without usable data): "FormatException: " + message.
class FormatError : public OrvaneError
{
public:
    explicit FormatError(const QString &message);
};

// A JSON value of another type than the document's rules give: "TypeError: " + message.
class JsonTypeError : public OrvaneError
{
public:
    explicit JsonTypeError(const QString &message);
};

// A failure of the HTTP client: "HttpException: " + message + ", uri = " + url.
class HttpError : public OrvaneError
{
public:
    HttpError(const QString &message, const QString &url);
    const QString &url() const { return _url; }

private:
    QString _url;
};

// A failure of the file system: "FileSystemException: " + message + ", path = '" + path + "'",
// followed by the OS error when there is one.
class FileSystemError : public OrvaneError
{
public:
    FileSystemError(const QString &message, const QString &path, const QString &osError = {});
    const QString &path() const { return _path; }

private:
    QString _path;
};

// A child process that could not be run: "ProcessException: " + the OS error + the command.
class ProcessError : public OrvaneError
{
public:
    ProcessError(const QString &osError, const QString &program, const QStringList &arguments);
};

// A child process that ran past its time limit and was killed: "Exception: " + the program's
// name + " did not finish within " + the limit in seconds + ".".
class ProcessTimeoutError : public GeneralException
{
public:
    ProcessTimeoutError(const QString &program, double limitSeconds);
};

// The printed form of any exception: what() of ours, or of the standard library.
QString printedError(const std::exception &error);
// The printed form of whatever was thrown; a text that says so for what is not an exception.
QString printedError(const std::exception_ptr &failure);
