/*
 * Stores a sync state under a one-line header with a file's size and hash, and reads it back.
 * WriteUndo puts the header before what SyncStateBytes gives; ReadUndo checks it and hands the
 * rest to ParseSyncState. The hash must hold no space or line feed, which hex from HashOfFile does
 * not.
 */
#include "sync/sync_undo.h"

#include "core/checked_writer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

namespace kel {
namespace {

const QByteArray kUndoFormat = "kelvadore-sync-undo 1";

} // namespace

QString UndoPath(const QString &statePath) { return statePath + QStringLiteral(".undo"); }

QByteArray HashOfFile(const QString &path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
    return QByteArray();
  return hash.result().toHex();
}

bool ReadUndo(const QString &path, TSyncUndo &undo) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = file.readAll();
  const qsizetype end = bytes.indexOf('\n');
  const QList<QByteArray> head = bytes.left(end).split(' ');
  // kUndoFormat holds one space, so a good line splits into 2 + 2 = 4 parts.
  if (end < 0 || head.size() != 4 || head[0] + ' ' + head[1] != kUndoFormat)
    return false;
  bool number = false;
  // Set before the state is checked, so undo counts only when the result is true.
  undo.BookSize = head[2].toLongLong(&number);
  undo.BookHash = head[3];
  return number && ParseSyncState(bytes.mid(end + 1), undo.State) == TStateRead::srRead;
}

void WriteUndo(const QString &path, const TSyncUndo &undo) {
  const QByteArray bytes = kUndoFormat + ' ' + QByteArray::number(undo.BookSize) + ' ' +
                           undo.BookHash + '\n' + SyncStateBytes(undo.State);
  WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
}

} // namespace kel
