#pragma once
// The one way the program reads a whole file it did not write itself in a run (an exchange file
// to import, a sync state, an account file): every byte or a clear raised error, and never more
// bytes than the reader can hold, so that a file too large fails with a message instead of
// taking all memory.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kel {

// What ReadWholeFile reads at most unless told otherwise.
inline constexpr qint64 kMaxWholeFileBytes = qint64(1) << 30;

// The file's bytes. Raises "Cannot open file %s" when it cannot be opened or read (a folder, no
// such file, a read error), and "Cannot open file %s: it is larger than 1.00 GiB" (the limit)
// when it holds more than maxBytes.
QByteArray ReadWholeFile(const QString &path, qint64 maxBytes = kMaxWholeFileBytes);

} // namespace kel
