#pragma once
// Where the data files live. A portable program keeps them in its own folder: when that folder
// holds the book, or can be written and is not an installed program's folder, it is used as it
// always was. An installed program keeps them in the user's own data folder, which is made
// when missing and given the starter books that are missing from it and the program's help.

#include <QString>
#include <functional>

namespace kel {

// What the choice asks of the system; tests answer for it (they run as root, so every folder
// is writable to them).
struct TDataDirProbe {
  std::function<bool(const QString &dir)> IsWritable;
  std::function<QString()> UserDataDir;
};

// The real answers: the folder's write permission for this user, and the per-user
// application data folder.
TDataDirProbe SystemDataDirProbe();

// The folder an installed program's shared files lie in ("<programDir>/../share/kelvadore/"
// for the usual layout), with a trailing "/".
QString InstalledFilesDir(const QString &programDir);

// The data folder for the program file's folder programDir, with a trailing "/".
QString ResolveDataDir(const QString &programDir,
                       const TDataDirProbe &probe = SystemDataDirProbe());

// Places "Test.txt" and "Help.hlp" (from sourceDir, or the copies built into the program when
// sourceDir lacks them) and an empty "Db0.txt" in dataDir. The books only when they are missing
// there: a book already in dataDir is never touched. The help is the program's: a copy that
// differs from it (an older program's) is replaced. Each file is written whole or not at all.
// Returns false when a missing file could not be placed.
bool PlaceStarterFiles(const QString &dataDir, const QString &sourceDir);

} // namespace kel
