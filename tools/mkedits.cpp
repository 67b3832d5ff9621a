// Build step: turns the readable field-caption list into the program's "edits" resource,
// zlib-compressed text in code page 1251 with Windows line breaks.

#include "base/codepage1251.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkedits SOURCE.txt OUTPUT\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mkedits: cannot read %s\n", argv[1]);
        return 1;
    }
    QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    QByteArray text;
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        // A source with Windows line breaks would otherwise end each output line with two carriage
        // returns.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty lines are dropped, including the one after a final line break, but they are
        // already counted, so error messages give the source's own line numbers.
        if (line.isEmpty())
            continue;
        if (!FitsCp1251(line)) {
            std::fprintf(stderr, "%s:%d: text outside code page 1251\n", argv[1], lineNo);
            return 1;
        }
        text += ToCp1251(line) + "\r\n";
    }
    // compressBound gives the worst-case length. compress2 reads size as the room available and
    // overwrites it with the length used, which the truncate below needs.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "mkedits: compression failed\n");
        return 1;
    }
    packed.truncate(qsizetype(size));
    // The output is opened only after everything else has succeeded, so bad input leaves an
    // earlier output file untouched. A short write also counts as failure.
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(packed) != packed.size()) {
        std::fprintf(stderr, "mkedits: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
