#pragma once

#include <QString>

// Memory figures of a running process, read from its /proc status.
namespace ProcessMemory {

// The status field (such as "VmHWM" for the peak or "VmRSS" for the resident size) in kB of the
// process "self" or of a process id; -1 when it cannot be read.
qint64 statusKb(const QString &process, const QString &field);

} // namespace ProcessMemory
