#pragma once
// The raised errors of a file that cannot be read or written, naming it as the system writes
// paths.

#include "core/raised_error.h"

#include <QDir>
#include <QString>

namespace kel {

[[noreturn]] inline void RaiseOpenError(const QString &path) {
  RaiseError(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)));
}

[[noreturn]] inline void RaiseCreateError(const QString &path) {
  RaiseError(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace kel
