#pragma once

#include <QLibrary>
#include <QString>

// A system library loaded when first needed instead of at start-up, and its functions by name.
// The program starts without the library and its own dependencies, which the first window does
// not need.
class RuntimeLibrary
{
public:
    // `fileName` is the library's run-time name, such as "libcurl.so.4". Fails with a
    // GeneralException when it cannot be loaded.
    explicit RuntimeLibrary(const QString &fileName);

    // The function `name` as `Function`; fails with a GeneralException when the library lacks it.
    template <typename Function> Function function(const char *name)
    {
        return reinterpret_cast<Function>(address(name));
    }

private:
    QFunctionPointer address(const char *name);

    QLibrary _library;
};
