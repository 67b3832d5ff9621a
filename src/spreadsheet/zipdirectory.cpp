/*
 * Finds a ZIP archive's end record and walks its central directory to add up the unpacked sizes
 * the entries declare, without unpacking anything; it also supplies the error texts the format
 * readers share. CheckZipDirectory works on the raw bytes through le(), and the first failed check
 * ends the walk and stores its text if the caller passed a place for it. Each text holds a Russian
 * and a Ukrainian wording parted by a bar.
 */
#include "workbookreaders.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads up to 4 bytes, lowest first: 50 4b 05 06 gives 0x06054b50. It checks no bounds, so the
// caller must know that at + bytes lies within the data.
quint32 le(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

} // namespace

QString WorkbookTooLargeText()
{
    return u"Книга слишком велика для загрузки|Книга завелика для завантаження"_s;
}

QString WorkbookCorruptText()
{
    return u"Файл книги поврежден или имеет неизвестный формат|"
           u"Файл книги пошкоджено або він має невідомий формат"_s;
}

QString SheetTooLargeText(const QString& sheetName)
{
    return u"Лист \"%1\" слишком велик для загрузки|Аркуш \"%1\" завеликий для завантаження"_s
        .replace(u"%1"_s, sheetName);
}

bool CheckZipDirectory(const QByteArray& data, qint64 limit, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
    const qsizetype size = data.size();
    qsizetype end = -1;
    for (qsizetype at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (le(data, at, 4) == 0x06054b50u) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return fail(WorkbookCorruptText());
    const quint32 entries = le(data, end + 10, 2);
    const quint32 directorySize = le(data, end + 12, 4);
    const quint32 directoryStart = le(data, end + 16, 4);
    // Added in 64 bits, since two large 32-bit values could wrap round and pass the test.
    if (qint64(directoryStart) + directorySize > end)
        return fail(WorkbookCorruptText());
    qint64 unpacked = 0;
    qsizetype at = directoryStart;
    for (quint32 i = 0; i < entries; ++i) {
        if (at + 46 > end || le(data, at, 4) != 0x02014b50u)
            return fail(WorkbookCorruptText());
        const quint32 packedSize = le(data, at + 20, 4);
        const quint32 entrySize = le(data, at + 24, 4);
        // ZIP64 sizes are never needed by a workbook of acceptable size.
        if (packedSize == 0xffffffffu || entrySize == 0xffffffffu)
            return fail(WorkbookTooLargeText());
        unpacked += entrySize;
        if (unpacked > limit)
            return fail(WorkbookTooLargeText());
        at += 46 + qsizetype(le(data, at + 28, 2)) + le(data, at + 30, 2) + le(data, at + 32, 2);
    }
    return true;
}
