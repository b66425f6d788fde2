#pragma once
// A file's bytes as content for the checked writer: copies, restores and backups that cannot
// be links are written as any other file is.

#include "core/checked_writer.h"

#include <QString>

namespace kel {

// Writes the bytes of source into the writer's file; false when source cannot be read whole
// or a write fails.
TContentWriter CopyOf(const QString &source);

// Makes target a hard link to source; false where the file system or the system cannot.
bool MakeHardLink(const QString &source, const QString &target);

} // namespace kel
