#pragma once

#include <QString>

// Paths of files named from outside (packages, mail, the archive). Qt reads a name that
// begins with ":" as one of the program's own resources, and QDir::filePath returns such a
// name alone, without its folder: these keep it a file on disk.

// The path as given, with "./" in front when it begins with ":".
QString DiskPath(const QString& path);
// The file name inside the folder, whatever the name begins with.
QString DiskPathIn(const QString& folder, const QString& name);

// A file name cut to at most maxBytes bytes of UTF-8 (the most file systems allow in one
// name), its extension kept when it is short; whole characters only.
QString FileNameWithin(const QString& name, int maxBytes = 255);
