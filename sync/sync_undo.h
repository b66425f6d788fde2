#pragma once
// The state a sync started from, kept beside the state when the sync changed the book, with the
// book's size and SHA-256 from before: a book put back to exactly that (the sync's step undone,
// or its backup restored) syncs from this state again, so that what the undone sync brought in
// is fetched again instead of deleted on the server. The file: one line "kelvadore-sync-undo 1
// SIZE HASH", then the state as the state file holds it.

#include "sync/sync_state.h"

#include <QByteArray>
#include <QString>

namespace kel {

struct TSyncUndo {
  qint64 BookSize = -1;
  QByteArray BookHash;
  TSyncState State;
};

// The undo file beside a state file.
QString UndoPath(const QString &statePath);
// Lowercase hex SHA-256 of the file's bytes; empty when it cannot be read.
QByteArray HashOfFile(const QString &path);
// False when the file is missing or is not one the sync wrote.
bool ReadUndo(const QString &path, TSyncUndo &undo);
// Raises TRaisedError when the file cannot be written, leaving an old one as it was.
void WriteUndo(const QString &path, const TSyncUndo &undo);

} // namespace kel
