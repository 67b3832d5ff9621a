/*
 * Reads and writes ZIP archives held in memory or written to a file. A reader is opened once,
 * which checks the entry names, and then inflates entries by index against a running total. A
 * writer goes through create, add and close, and anything short of a successful close is dropped.
 * Much of the care goes into ownership: libzip borrows the byte buffers, which must outlive the
 * archive handle, and takes over a source only when the call it is passed to succeeds.
 */
#include "imfxzip.h"

#include <QFile>

#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The text belongs to the archive, so it has to be copied before the archive is discarded or
// closed.
QString archiveError(zip_t* archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

bool IsBareEntryName(QStringView name)
{
    // The backslash is refused along with the slash because Windows treats both as folder
    // separators.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
        name.contains(u'\\'))
        return false;
    // A second character ":" marks a drive, as in "C:x", which has no separator and would pass the
    // test above.
    if (name.size() >= 2 && name[1] == u':')
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32)
            return false;
    return true;
}

TZipReader::~TZipReader()
{
    // The destructor body runs before the members are destroyed, so FBytes still exists while the
    // archive that reads from it is released.
    if (FZip)
        zip_discard(FZip);
}

// The constant false lets a caller record the reason and return, or clear its flag, in one
// expression.
bool TZipReader::fail(const QString& error)
{
    FError = error;
    return false;
}

bool TZipReader::open(const QByteArray& bytes, const TZipLimits& limits)
{
    FBytes = bytes;
    FLimits = limits;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip neither to copy nor to free the buffer, so FBytes must stay unchanged for
    // as long as FZip is open.
    zip_source_t* source =
        zip_source_buffer_create(FBytes.constData(), zip_uint64_t(FBytes.size()), 0, &error);
    if (!source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(text);
    }
    FZip = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!FZip) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(source);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(u"not a ZIP archive: "_s + text);
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(FZip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(FZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // An entry whose name cannot be had becomes an empty name, which the check below refuses.
        const QString text = name ? QString::fromUtf8(name) : QString();
        if (!IsBareEntryName(text))
            return fail(u"entry name not accepted: %1"_s.arg(text));
        // Names are added in archive order, so a position in FNames is also the libzip index that
        // read() uses.
        FNames << text;
    }
    return true;
}

int TZipReader::find(const QString& name) const
{
    for (int i = 0; i < FNames.size(); ++i)
        if (FNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // read() refuses -1 like any index out of range, so a result of find() may be passed on
    // unchecked.
    return -1;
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
    // The first comparison is unsigned, so a huge size that would turn negative as qint64 is
    // caught. The second subtracts rather than adds, which cannot overflow: with 500 MiB of the
    // default 512 inflated, an entry of 20 MiB exceeds the 12 left and is refused before memory is
    // taken for it.
    if (stat.size > zip_uint64_t(FLimits.entryBytes) || declared > FLimits.totalBytes - FInflated) {
        fail(u"%1: inflates past the limit"_s.arg(name));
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
    // zip_fread may return less than asked for, hence the loop. It asks for no more than is still
    // missing, so it cannot write past the buffer.
    while (got < declared) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(declared - got));
        if (n <= 0) {
            ok = n == 0 ? fail(u"%1: shorter than it declares"_s.arg(name))
                        : fail(u"%1: %2"_s.arg(name, QString::fromUtf8(zip_file_strerror(file))));
            break;
        }
        got += n;
    }
    // One byte more than declared means the entry lies about its size.
    char extra = 0;
    if (ok && zip_fread(file, &extra, 1) != 0)
        ok = fail(u"%1: longer than it declares"_s.arg(name));
    zip_fclose(file);
    if (!ok)
        return std::nullopt;
    // Only entries read whole count towards the total, and one read twice counts twice.
    FInflated += got;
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
    // An archive still being written is dropped first, so its handle and kept bytes are not
    // carried into the new one.
    discard();
    int code = 0;
    FZip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!FZip) {
        zip_error_t error;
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
    // The kept copy shares the caller's data and holds it until close(). When the list grows, the
    // byte arrays move but their data does not, so pointers given to earlier sources stay valid.
    FKeep << bytes;
    zip_source_t* source =
        zip_source_buffer(FZip, FKeep.last().constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return fail(archiveError(FZip));
    // With the overwrite flag a second entry of the same name replaces the first instead of
    // failing.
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
        const QString text = archiveError(FZip);
        // A failed zip_close leaves the archive open, so it must be discarded; the error text is
        // taken before that.
        discard();
        return fail(text);
    }
    // A successful zip_close has freed the handle; clearing it keeps the destructor from releasing
    // it again.
    FZip = nullptr;
    FKeep.clear();
    return true;
}

void TZipWriter::discard()
{
    if (FZip)
        zip_discard(FZip);
    FZip = nullptr;
    FKeep.clear();
}

std::optional<QByteArray> ZipOneEntry(const QString& name, const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!memory)
        return std::nullopt;
    // The archive takes over one reference and gives it up when closed or discarded. This second
    // one keeps the buffer alive to be read afterwards, and is why a failed open below frees the
    // source twice.
    zip_source_keep(memory);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, nullptr);
    if (!archive) {
        zip_source_free(memory);
        zip_source_free(memory);
        return std::nullopt;
    }
    zip_source_t* entry =
        zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    const zip_int64_t index =
        entry ? zip_file_add(archive, name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0 ||
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_close(archive) != 0) {
        // The entry source is still ours only if adding it failed; later failures leave it to
        // zip_discard.
        if (index < 0 && entry)
            zip_source_free(entry);
        zip_discard(archive);
        zip_source_free(memory);
        return std::nullopt;
    }
    std::optional<QByteArray> result;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // After zip_close the memory source holds the finished archive, so its size is the length of
    // the result.
    if (zip_source_stat(memory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        zip_source_open(memory) == 0) {
        QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t n = zip_source_read(memory, out.data(), stat.size);
        zip_source_close(memory);
        if (n == zip_int64_t(stat.size))
            result = out;
    }
    zip_source_free(memory);
    return result;
}

std::optional<QByteArray> UnzipFirstEntry(const QByteArray& archive, const TZipLimits& limits)
{
    TZipReader reader;
    if (!reader.open(archive, limits) || reader.names().isEmpty())
        return std::nullopt;
    // The first entry is taken whatever its name; the reader's error text is lost with it, so
    // callers learn only that there is no result.
    return reader.read(0);
}
