/*
 * Reads and writes ZIP archives through libzip, holding what is read to limits on entry count,
 * directory size and inflated bytes. A reader first checks what the end of the archive declares,
 * then opens a libzip source over memory or a file, checks and indexes the entry names, and
 * inflates entries on request against a budget that several readers can share. A writer goes
 * through create, add and close, and holds the entry bytes until close or discard because libzip
 * reads them late. Two helpers pack and unpack a single entry in memory.
 */
#include "imfxzip.h"

#include "base/langtext.h"
#include "base/zipinmemory.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text belongs to the error object, so it is copied into a QString here, before the caller
// finalizes that object.
QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString archiveError(zip_t* archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

bool IsBareEntryName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
        name.contains(u'\\'))
        return false;
    if (name.size() >= 2 && name[1] == u':')
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32)
            return false;
    return true;
}

QString MegabytesText(qint64 bytes)
{
    // Four significant digits in units of 1048576 bytes: 1572864 gives 1.5.
    return PickLangText(u"%1 МБ|%1 МБ").arg(QString::number(double(bytes) / (1 << 20), 'g', 4));
}

namespace {

// Reads an unsigned number stored lowest byte first, so it starts from the last byte: 34 12 (hex)
// gives 12, then 1234. The cast to quint8 keeps bytes from 80 (hex) up from being sign-extended.
// The caller makes sure that at + size lies within bytes.
quint64 little(const QByteArray& bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// What the end of the central directory declares: its entries and its size. Read before
// libzip, which allocates for every declared entry. A missing record is left to libzip.
bool checkDirectory(const std::function<QByteArray(qint64, qint64)>& readAt, qint64 size,
                    const TZipLimits& limits, QString* error)
{
    constexpr qint64 EndRecord = 22;
    // The end record has 22 fixed bytes and may be followed by a comment of up to 65535, so the
    // last 65557 bytes are enough to find it.
    const qint64 tailSize = qMin<qint64>(size, EndRecord + 0xFFFF);
    const QByteArray tail = readAt(size - tailSize, tailSize);
    const qsizetype end = tail.lastIndexOf("PK\x05\x06");
    if (end < 0 || end + EndRecord > tail.size())
        return true;
    quint64 entries = little(tail, end + 10, 2);
    quint64 directory = little(tail, end + 12, 4);
    // A ZIP64 archive keeps the true numbers in a record the locator before points at.
    if (end >= 20 && tail.mid(end - 20, 4) == "PK\x06\x07") {
        const quint64 at = little(tail, end - 20 + 8, 8);
        // The offset comes from the archive: comparing it unsigned with the size first keeps a
        // huge value from turning negative in the cast. A record cut off by the end of the data
        // comes back shorter than 56 bytes, and the plain numbers then stand.
        const QByteArray record = at < quint64(size) ? readAt(qint64(at), 56) : QByteArray();
        if (record.size() == 56 && record.startsWith("PK\x06\x06")) {
            entries = little(record, 32, 8);
            directory = little(record, 40, 8);
        }
    }
    // The plain count has 16 bits, so with the default limit of 65535 only a ZIP64 record can
    // exceed it.
    if (entries > quint64(limits.entries)) {
        *error = PickLangText(u"архив объявляет %1 записей, допустимо не более %2|архів "
                              u"оголошує %1 записів, допустимо не більше %2")
                     .arg(entries)
                     .arg(limits.entries);
        return false;
    }
    if (directory > quint64(limits.directoryBytes)) {
        *error = PickLangText(u"оглавление архива больше %1|зміст архіву більший за %1")
                     .arg(MegabytesText(limits.directoryBytes));
        return false;
    }
    return true;
}

} // namespace

TZipReader::~TZipReader()
{
    // Runs before the members are destroyed, so FBytes is still there while libzip lets go of its
    // source.
    if (FZip)
        zip_discard(FZip);
}

// Returns false so that callers can report and leave in one statement. Each failure sets the limit
// flag anew, so limitHit() speaks of the latest one only.
bool TZipReader::fail(const QString& error, bool limit)
{
    FError = error;
    FLimitHit = limit;
    return false;
}

bool TZipReader::open(const QByteArray& bytes, const TZipLimits& limits)
{
    // Starts a fresh count; the other overload then treats the reader's own budget like a shared
    // one.
    FOwnBudget = TZipBudget{limits, 0};
    FBudget = &FOwnBudget;
    return open(bytes, FOwnBudget);
}

bool TZipReader::open(const QByteArray& bytes, TZipBudget& budget)
{
    FBytes = bytes;
    // Only the address is kept, so a shared budget must outlive the reader's use of it.
    FBudget = &budget;
    QString reason;
    const auto readAt = [this](qint64 at, qint64 length) { return FBytes.mid(at, length); };
    if (!checkDirectory(readAt, FBytes.size(), budget.limits, &reason))
        return fail(reason, true);
    zip_error_t error;
    // The 0 leaves the buffer with the caller: libzip reads straight from FBytes, which must stay
    // unchanged while the archive is open.
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(FBytes.constData(), zip_uint64_t(FBytes.size()), 0, &error);
    if (!source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(text);
    }
    return openSource(source, &error);
}

bool TZipReader::openFile(const QString& fileName, const TZipLimits& limits)
{
    FOwnBudget = TZipBudget{limits, 0};
    FBudget = &FOwnBudget;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"%1: %2"_s.arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QString reason;
    // The lambda refers to the local file and is used only during the directory check; libzip
    // opens the file by name for itself below.
    const auto readAt = [&file](qint64 at, qint64 length) {
        return file.seek(at) ? file.read(length) : QByteArray();
    };
    if (!checkDirectory(readAt, file.size(), limits, &reason))
        return fail(reason, true);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_file_create(QFile::encodeName(fileName).constData(), 0, -1, &error);
    if (!source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(text);
    }
    return openSource(source, &error);
}

// Takes over both arguments: the error object is finalized on every path, and the source belongs
// to the archive once it opens. If opening fails, libzip has not taken the source, so it is freed
// here.
bool TZipReader::openSource(zip_source_t* source, zip_error_t* error)
{
    FZip = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, error);
    if (!FZip) {
        zip_source_free(source);
        const QString text = zipErrorText(error);
        zip_error_fini(error);
        return fail(u"not a ZIP archive: "_s + text);
    }
    zip_error_fini(error);
    const zip_int64_t count = zip_get_num_entries(FZip, 0);
    FNames.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(FZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString text = name ? QString::fromUtf8(name) : QString();
        // One unacceptable name refuses the whole archive. An entry without a name becomes an
        // empty text and is refused too.
        if (!IsBareEntryName(text))
            return fail(u"entry name not accepted: %1"_s.arg(text));
        FNames << text;
        // With "A.xml" and "a.xml", find() gives 0 for either spelling, while the second stays
        // reachable by its position in names().
        const QString key = text.toLower();
        if (!FIndex.contains(key)) // the first of equal names is the one meant
            FIndex.insert(key, int(i));
    }
    return true;
}

int TZipReader::find(const QString& name) const
{
    return FIndex.value(name.toLower(), -1);
}

std::optional<QByteArray> TZipReader::read(int index)
{
    if (!FZip || index < 0 || index >= FNames.size()) {
        fail(u"no entry %1"_s.arg(index));
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FZip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        fail(archiveError(FZip));
        return std::nullopt;
    }
    const QString name = FNames[index];
    const qint64 declared = qint64(stat.size);
    const TZipLimits& limits = FBudget->limits;
    // Compared unsigned, before the signed copy is used: a declared size too large for qint64
    // would be negative there.
    if (stat.size > zip_uint64_t(limits.entryBytes)) {
        fail(PickLangText(u"%1 распаковывается больше чем в %2|%1 розпаковується більше ніж у %2")
                 .arg(name, MegabytesText(limits.entryBytes)),
             true);
        return std::nullopt;
    }
    // Checked against what is left before any memory is reserved. With 512 MB in total and 500 MB
    // already inflated, an entry declaring 20 MB is refused.
    if (declared > limits.totalBytes - FBudget->inflated) {
        fail(PickLangText(u"%1: все записи пакета вместе распаковываются больше чем в %2|%1: усі "
                          u"записи пакета разом розпаковуються більше ніж у %2")
                 .arg(name, MegabytesText(limits.totalBytes)),
             true);
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(FZip, zip_uint64_t(index), 0);
    if (!file) {
        fail(u"%1: %2"_s.arg(name, archiveError(FZip)));
        return std::nullopt;
    }
    QByteArray bytes(declared, Qt::Uninitialized);
    qint64 got = 0;
    bool ok = true;
    // zip_fread may deliver less than asked, so reading goes on until the declared size is
    // reached. An empty entry skips the loop and goes straight to the check for an extra byte.
    while (got < declared) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(declared - got));
        if (n <= 0) {
            ok = n == 0 ? fail(PickLangText(u"%1 короче, чем объявлено|%1 коротший, ніж "
                                            u"оголошено")
                                   .arg(name))
                        : fail(u"%1: %2"_s.arg(name, QString::fromUtf8(zip_file_strerror(file))));
            break;
        }
        got += n;
    }
    // One byte more than declared means the entry lies about its size.
    char extra = 0;
    // Only 0, the end of the data, is accepted; a read error at this point refuses the entry as
    // well.
    if (ok && zip_fread(file, &extra, 1) != 0)
        ok = fail(PickLangText(u"%1 длиннее, чем объявлено|%1 довший, ніж оголошено").arg(name));
    zip_fclose(file);
    if (!ok)
        return std::nullopt;
    // Charged once the entry has been read whole. Reading the same entry again is charged again.
    FBudget->inflated += got;
    return bytes;
}

TZipWriter::~TZipWriter()
{
    discard();
}

bool TZipWriter::fail(const QString& error)
{
    FError = error;
    return false;
}

bool TZipWriter::create(const QString& fileName)
{
    discard();
    int code = 0;
    FZip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!FZip) {
        zip_error_t error;
        // zip_open reports a bare code, which is wrapped in an error object to get its text.
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(u"%1: %2"_s.arg(fileName, text));
    }
    return true;
}

bool TZipWriter::add(const QString& name, const QByteArray& bytes)
{
    if (!FZip)
        return fail(u"no archive"_s);
    // The list shares the array's data, so the pointer given to libzip stays valid when the list
    // grows or the caller changes its own copy.
    FKeep << bytes;
    zip_source_t* source =
        zip_source_buffer(FZip, FKeep.last().constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return fail(archiveError(FZip));
    // A second entry of the same name replaces the first. The archive owns the source only when
    // this succeeds, hence the free below.
    const zip_int64_t index =
        zip_file_add(FZip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return fail(u"%1: %2"_s.arg(name, archiveError(FZip)));
    }
    if (zip_set_file_compression(FZip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        return fail(u"%1: %2"_s.arg(name, archiveError(FZip)));
    return true;
}

bool TZipWriter::close()
{
    if (!FZip)
        return fail(u"no archive"_s);
    if (zip_close(FZip) != 0) {
        // A failed zip_close leaves the archive open. Its error text is taken first, since
        // discard() releases the handle that holds it.
        const QString text = archiveError(FZip);
        discard();
        return fail(text);
    }
    // A successful zip_close has already freed the handle, so it is only forgotten here;
    // discarding it would free it twice.
    FZip = nullptr;
    FKeep.clear();
    return true;
}

// Can be called repeatedly, and with nothing open. The archive goes before the buffers its sources
// point into.
void TZipWriter::discard()
{
    if (FZip)
        zip_discard(FZip);
    FZip = nullptr;
    FKeep.clear();
}

std::optional<QByteArray> ZipOneEntry(const QString& name, const QByteArray& bytes)
{
    TZipInMemory zip;
    zip_t* archive = zip.archive();
    if (!archive)
        return std::nullopt;
    // The bytes are not copied, so they must last until finish(), which they do as the caller's
    // argument.
    zip_source_t* entry =
        zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    const zip_int64_t index =
        entry ? zip_file_add(archive, name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (entry)
            zip_source_free(entry);
        return std::nullopt;
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        return std::nullopt;
    return zip.finish();
}

std::optional<QByteArray> UnzipFirstEntry(const QByteArray& archive, const TZipLimits& limits,
                                          QString* error)
{
    TZipBudget budget{limits, 0};
    return UnzipFirstEntry(archive, budget, error);
}

std::optional<QByteArray> UnzipFirstEntry(const QByteArray& archive, TZipBudget& budget,
                                          QString* error)
{
    TZipReader reader;
    std::optional<QByteArray> bytes;
    if (reader.open(archive, budget)) {
        if (reader.names().isEmpty())
            reader.read(-1);
        else
            bytes = reader.read(0);
    }
    if (!bytes && error)
        *error = reader.error();
    return bytes;
}
