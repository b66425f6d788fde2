#pragma once
// Whether a child process has set its handlers yet, for tests that end the program by a signal:
// the signals it catches, from its status in /proc (Linux).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kel::test {

// The signals whose handler the process has set, as the bit mask /proc shows (bit n-1 for
// signal n); 0 when it cannot be read.
inline quint64 CaughtSignals(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:"))
      return line.mid(7).trimmed().toULongLong(nullptr, 16);
  return 0;
}

} // namespace kel::test
