#include "mailarchive.h"

#include "storage/datamodel.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Free steps looked for after a taken one: an hour of files of one moment.
constexpr int MaxSteps = 1800;
// The size of the field signinfo.
constexpr int SignInfoSize = 1000;

} // namespace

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
    // A table made by an earlier version gets the signature fields first; should that fail,
    // the file is still kept, without its state.
    if (record.signState != TMailFileRecord::NotRecorded)
        AddMissingFields(database, u"mail_files"_s);
    TDbTable table(&database);
    auto fail = [&] {
        if (error)
            *error = table.lastError();
        table.cancel();
        return TMailArchiveResult::Failed;
    };
    if (!table.open(u"mail_files"_s, u"dir;filetime"_s))
        return fail();
    // The same file again is stored once. Another file of the same moment (replies carry the
    // minute they were sent) takes the next free step, so no file is dropped from the archive.
    QDateTime slot = fileTime;
    for (int step = 0; table.locate({record.dir, slot}); ++step) {
        if (table.field(u"filename").toString() == record.fileName &&
            table.field(u"attach").toByteArray() == record.attach)
            return TMailArchiveResult::AlreadyStored;
        if (step == MaxSteps) {
            if (error)
                *error = u"no free moment for the file in the mail archive"_s;
            return TMailArchiveResult::Failed;
        }
        slot = slot.addSecs(2);
    }
    if (!table.append())
        return fail();
    const bool filled =
        table.setField(u"dir", record.dir) && table.setField(u"cor_id", record.corId) &&
        table.setField(u"filetime", slot) && table.setField(u"filename", record.fileName) &&
        table.setField(u"description", record.description) &&
        table.setField(u"sentby", record.sentBy) && table.setField(u"attach", record.attach) &&
        (!table.hasField(u"signstate") ||
         (table.setField(u"signstate", record.signState) &&
          table.setField(u"signinfo", record.signInfo.left(SignInfoSize))));
    if (!filled || !table.post())
        return fail();
    return TMailArchiveResult::Stored;
}
