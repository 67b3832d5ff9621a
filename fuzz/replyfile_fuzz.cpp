// A reply file on arbitrary bytes: the viewer shows it or says it cannot, never archives what
// it did not show, and, with no signing library to verify it, archives nothing but holds back
// what it showed.

#include "base/htmlproducer.h"
#include "mail/mailarchive.h"
#include "mail/replyviewer.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(u"reply.imfx"_s);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    THtmlProducer producer;
    int archived = 0;
    const TArchiveReceived archive = [&](const TMailFileRecord& record) {
        if (record.fileName != u"reply.imfx"_s || record.attach.size() != qsizetype(size))
            std::abort();
        ++archived;
    };
    TReplyFacts facts;
    const int count =
        RenderReplyFile(archive, file, u"customs"_s, QDateTime(QDate(2024, 1, 31), QTime(14, 5)),
                        false, producer, &facts);
    if (count < -1 || archived != 0 || facts.heldBack.has_value() != (count > 0) ||
        facts.signature.verified())
        std::abort();
    if (producer.lines().last() != u"</body></html>"_s || producer.SectionOpen())
        std::abort();
    return 0;
}
