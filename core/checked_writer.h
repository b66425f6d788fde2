#pragma once
// The one way the program writes a whole file (the book, an exported vCard file). The format
// writes its bytes into a QIODevice; this writer owns the file: a temporary file in the same
// folder, every step's result checked (each write, the sync, the close, the rename), the bytes
// synced to disk before the rename. The new file keeps the old one's owner, group and mode. A
// write that fails anywhere leaves the old file byte for byte as it was and no temporary file
// behind, and raises "Cannot create file %s".
//
// On Windows the writer is QSaveFile with the sync checked: no owner is kept, nothing is
// written in place.

#include <QByteArrayView>
#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;

namespace kel {

// Writes the content into device; false at the first write that fails or falls short.
using TContentWriter = std::function<bool(QIODevice *device)>;

// The file a write replaces, just before (or, written in place, just after) it is replaced.
struct TOldFile {
  QString Path;        // a file holding the old bytes
  bool IsCopy = false; // Path is a copy in the same folder, not the replaced file itself
};

// Keeps the old file of a write (a backup). Keep must not raise: a file that cannot be kept
// never stops the write. When the write fails after Keep, Forget is called, to take back what
// Keep made.
class TOldFileKeeper {
public:
  virtual ~TOldFileKeeper() = default;
  virtual void Keep(const TOldFile &old) = 0;
  virtual void Forget() {}
  // How many of the hard links of the file at path are the keeper's own (a backup linked to it
  // by a write cut off before its rename): those do not make it a file to write in place.
  virtual quint64 OwnLinks(const QString &path) {
    Q_UNUSED(path);
    return 0;
  }
};

struct TWriteOptions {
  // A file with more than one hard link is written in place, so that every name keeps naming
  // the one file (the book); other files are always replaced whole.
  bool KeepHardLinks = false;
  TOldFileKeeper *Keeper = nullptr;
};

// What a write did beyond its bytes.
struct TWriteReport {
  bool OwnerLost = false; // the replaced file's owner or group could not be kept
  bool InPlace = false;   // written in place to keep the file's other hard links
};

// Writes path whole: writeContent fills the temporary file, which is then flushed, given the
// old file's owner, group and mode, synced, closed and renamed over path (a symbolic link stays
// and its file is written). QSaveFile is not used on POSIX systems: Qt 6.4's commit() ignores
// the result of its own sync and of the close, where NFS reports a failed write.
//
// With KeepHardLinks, a file with more than one name is written in place instead: the new
// bytes go to a temporary file, the old ones to a copy beside the file, then the new bytes into
// the file itself (undone from the copy when that fails; should even that fail, the copy stays
// beside the file); the keeper is handed the copy.
TWriteReport WriteWholeFile(const QString &path, const TContentWriter &writeContent,
                            const TWriteOptions &options = {});

// Writes bytes into device; whether it took them all.
bool WriteAll(QIODevice *device, QByteArrayView bytes);

// The open file's written bytes on disk: an fsync (FlushFileBuffers on Windows); its result.
bool SyncFile(QFileDevice &file);

} // namespace kel
