#include "mailarchive.h"

#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

QDateTime MailFileTime(const QDateTime& time)
{
    QDateTime t = time.isValid() ? time : QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second() & ~1));
    return t;
}

TMailArchiveResult StoreMailFile(TDbDatabase& database, const TMailFileRecord& record,
                                 QString* error)
{
    if (record.fileName.isEmpty() || record.description.isEmpty() || record.attach.isEmpty())
        return TMailArchiveResult::NothingToStore;
    const QDateTime fileTime = MailFileTime(record.fileTime);
    TDbTable table(&database);
    auto fail = [&] {
        if (error)
            *error = table.lastError();
        table.cancel();
        return TMailArchiveResult::Failed;
    };
    if (!table.open(u"mail_files"_s, u"dir;filetime"_s))
        return fail();
    if (table.locate({record.dir, fileTime}))
        return TMailArchiveResult::AlreadyStored;
    if (!table.append())
        return fail();
    const bool filled =
        table.setField(u"dir", record.dir) && table.setField(u"cor_id", record.corId) &&
        table.setField(u"filetime", fileTime) && table.setField(u"filename", record.fileName) &&
        table.setField(u"description", record.description) &&
        table.setField(u"sentby", record.sentBy) && table.setField(u"attach", record.attach);
    if (!filled || !table.post())
        return fail();
    return TMailArchiveResult::Stored;
}
