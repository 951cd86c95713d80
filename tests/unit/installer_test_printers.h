#pragma once

#include <QString>
#include <ostream>

// Readable failure messages for texts and lists of texts (arguments, paths, printed errors).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
