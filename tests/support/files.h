#pragma once
// Files and folders as tests see them: whole files read and written in one call, a folder's
// files with their bytes to compare before and after a command.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace kel::test {

// The file's bytes; "<cannot read PATH>" when it cannot be read, so that a missing file never
// compares equal to an empty one.
QByteArray ReadBytes(const QString &path);
// Writes bytes as the whole file; false when it cannot be written.
bool WriteBytes(const QString &path, const QByteArray &bytes);
// The file's lines by the book's read rules (CR, LF, CR LF).
QList<QByteArray> FileLines(const QString &path);
// Every entry below root, hidden ones too (relative path -> bytes, "<dir>" for a folder):
// compared before and after a failing command, it shows that nothing was written, renamed or
// left behind.
QMap<QString, QByteArray> Snapshot(const QString &root);

} // namespace kel::test
