/*
 * Reduces a list of strings to one checksum; the mark after each part keeps ab, c (ab|c|) apart
 * from a, bc (a|bc|).
 */
#include "identitycrc.h"

#include "base/codepage1251.h"

#include <zlib.h>

qint32 IdentityCrc(const QStringList& parts)
{
    QString text;
    for (const QString& part : parts) {
        for (const QChar c : part) {
            if (c.unicode() > 32)
                text += c;
        }
        text += u'|';
    }
    const QByteArray bytes = ToCp1251(text.toLower());
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return qint32(quint32(crc));
}
