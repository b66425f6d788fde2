#pragma once
// The one way the program writes a whole file (the book, an exported vCard file). The format
// writes its bytes into a QIODevice; this writer owns the file: a temporary file in the same
// folder (QSaveFile, which keeps the old file's permissions), every step's result checked, the
// bytes synced to disk before the rename. A write that fails anywhere leaves the old file byte
// for byte as it was and no temporary file behind, and raises "Cannot create file %s".

#include <QByteArrayView>
#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;

namespace kel {

// Writes the content into device; false at the first write that fails or falls short.
using TContentWriter = std::function<bool(QIODevice *device)>;

// Writes path whole: writeContent fills the temporary file, which is then flushed, synced (the
// result checked: Qt 6.4's QSaveFile::commit() ignores its own sync's) and renamed over path.
void WriteWholeFile(const QString &path, const TContentWriter &writeContent);

// Writes bytes into device; whether it took them all.
bool WriteAll(QIODevice *device, QByteArrayView bytes);

// The open file's written bytes on disk: an fsync (FlushFileBuffers on Windows); its result.
bool SyncFile(QFileDevice &file);

} // namespace kel
