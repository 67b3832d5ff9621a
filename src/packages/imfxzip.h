#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// ZIP archives of packages through libzip. Archives from outside are read with limits: an
// entry, and all entries together (pages zipped inside entries included), may inflate only so
// far, and inflating stops there; an archive declaring more entries or a larger directory than
// the limits is refused before libzip allocates for them. The export checks the same limits,
// so that what it writes can be read back.
struct TZipLimits
{
    qint64 entryBytes = 64LL << 20;
    qint64 totalBytes = 512LL << 20;
    qint64 entries = 65535;
    qint64 directoryBytes = 16LL << 20;
};

// The largest package file the import reads.
constexpr qint64 MaxPackageBytes = 512LL << 20;

// Inflated bytes counted against the limits; an archive and the archives inside its entries
// share one.
struct TZipBudget
{
    TZipLimits limits;
    qint64 inflated = 0;
};

// "64 МБ", the way limits are named in messages.
QString MegabytesText(qint64 bytes);

class TZipReader
{
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Opens an archive held in memory (the bytes are kept). False with error() when the bytes
    // are not a whole ZIP archive, pass the limits or an entry name is not a bare file name.
    bool open(const QByteArray& bytes, const TZipLimits& limits = {});
    // The same, counting what is inflated into a budget shared with other readers.
    bool open(const QByteArray& bytes, TZipBudget& budget);
    // Opens an archive file; entries are read from the file as they are asked for.
    bool openFile(const QString& fileName, const TZipLimits& limits = {});
    // The reason in the interface language when it is a limit or a broken entry.
    QString error() const { return FError; }
    // The last failure was a limit passed, not a broken archive.
    bool limitHit() const { return FLimitHit; }
    TZipBudget& budget() { return *FBudget; }

    QStringList names() const { return FNames; }
    // The position of an entry, the name's letter case ignored; -1 when absent.
    int find(const QString& name) const;
    // An entry's bytes; none (with error()) when it cannot be inflated whole, when it inflates
    // to more or less than it declares, or past the limits.
    std::optional<QByteArray> read(int index);

private:
    bool fail(const QString& error, bool limit = false);
    bool openSource(struct zip_source* source, struct zip_error* error);

    QByteArray FBytes;
    struct zip* FZip = nullptr;
    QStringList FNames;
    QHash<QString, int> FIndex; // lower-case name -> first entry of that name
    TZipBudget FOwnBudget;
    TZipBudget* FBudget = &FOwnBudget;
    QString FError;
    bool FLimitHit = false;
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
// The first entry of an archive in memory, within the limits; error() tells why not.
std::optional<QByteArray> UnzipFirstEntry(const QByteArray& archive, const TZipLimits& limits = {},
                                          QString* error = nullptr);
std::optional<QByteArray> UnzipFirstEntry(const QByteArray& archive, TZipBudget& budget,
                                          QString* error = nullptr);
