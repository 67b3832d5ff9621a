#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// ZIP archives of packages through libzip. Archives from outside are read with limits: an
// entry, and all entries together, may inflate only so far, and inflating stops there.
struct TZipLimits
{
    qint64 entryBytes = 64LL << 20;
    qint64 totalBytes = 512LL << 20;
};

class TZipReader
{
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Opens an archive held in memory (the bytes are kept). False with error() when the bytes
    // are not a whole ZIP archive or an entry name is not a bare file name.
    bool open(const QByteArray& bytes, const TZipLimits& limits = {});
    QString error() const { return FError; }

    QStringList names() const { return FNames; }
    // The position of an entry, the name's letter case ignored; -1 when absent.
    int find(const QString& name) const;
    // An entry's bytes; none (with error()) when it cannot be inflated whole, when it inflates
    // to more or less than it declares, or past the limits.
    std::optional<QByteArray> read(int index);

private:
    bool fail(const QString& error);

    QByteArray FBytes;
    struct zip* FZip = nullptr;
    QStringList FNames;
    TZipLimits FLimits;
    qint64 FInflated = 0;
    QString FError;
};

// True when an archive entry name is a bare file name: no folder, no "..", no drive.
bool IsBareEntryName(QStringView name);

// Writes a new archive, every entry compressed with Deflate. The file appears at close()
// only (libzip writes a temporary file and renames it), so a failed write leaves no archive
// and an earlier file of the same name untouched.
class TZipWriter
{
public:
    TZipWriter() = default;
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    bool create(const QString& fileName);
    bool add(const QString& name, const QByteArray& bytes);
    bool close();
    // Drops the archive without writing it.
    void discard();
    QString error() const { return FError; }

private:
    bool fail(const QString& error);

    struct zip* FZip = nullptr;
    QList<QByteArray> FKeep; // libzip reads the entry bytes at close()
    QString FError;
};

// An archive in memory holding one entry, compressed with Deflate.
std::optional<QByteArray> ZipOneEntry(const QString& name, const QByteArray& bytes);
// The first entry of an archive in memory, within the limits.
std::optional<QByteArray> UnzipFirstEntry(const QByteArray& archive, const TZipLimits& limits = {});
