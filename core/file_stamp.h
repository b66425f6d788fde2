#pragma once
// What identifies one state of a file on disk without reading it: its device, inode, size and
// modification time. A book whose stamp is the one it had when the program last read or wrote
// it has not been changed since (the program always replaces a file by a new one, or writes
// it in place with a new time), so it need not be read again.

#include <QString>

#include <QtGlobal>

namespace kel {

struct TFileStamp {
  bool Exists = false;
  quint64 Device = 0;
  quint64 Inode = 0;
  qint64 Size = -1;
  qint64 ModifiedNs = 0; // modification time, nanoseconds since the epoch
  quint64 Links = 0;     // hard links to the file

  // Same file in the same state; links do not count.
  bool SameState(const TFileStamp &other) const {
    return Exists && other.Exists && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && ModifiedNs == other.ModifiedNs;
  }
};

// The file's stamp now; Exists false when there is no such file (or no regular file).
TFileStamp StampOf(const QString &path);

} // namespace kel
