/*
 * Loads a shared library on construction and resolves functions in it by name, turning either
 * failure into a GeneralException with QLibrary's error text.
 */
#include "support/runtime_library.h"

#include "support/errors.h"

RuntimeLibrary::RuntimeLibrary(const QString &fileName) : _library(fileName)
{
    if (!_library.load())
        throw GeneralException(_library.errorString());
}

QFunctionPointer RuntimeLibrary::address(const char *name)
{
    const QFunctionPointer function = _library.resolve(name);
    if (!function)
        throw GeneralException(_library.errorString());
    return function;
}
