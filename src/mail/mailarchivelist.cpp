#include "mailarchivelist.h"

#include "storage/datamodel.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool OpenArchive(TDbTable& table)
{
    return table.open(u"mail_files"_s, u"dir;filetime"_s);
}

} // namespace

std::optional<QList<TMailArchiveRow>> ListMailFiles(TDbDatabase& database, int dir)
{
    TDbTable table(&database);
    if (!OpenArchive(table) || !table.setRange({dir}))
        return std::nullopt;
    QList<TMailArchiveRow> rows;
    for (table.first(); !table.eof(); table.next())
        rows.append({dir, table.field(u"filetime").toDateTime(), table.field(u"cor_id").toInt(),
                     table.field(u"filename").toString(), table.field(u"description").toString(),
                     table.field(u"signstate").toInt(), table.field(u"signinfo").toString()});
    return rows;
}

std::optional<QByteArray> MailFileBytes(TDbDatabase& database, int dir, const QDateTime& fileTime)
{
    TDbTable table(&database);
    if (!OpenArchive(table) || !table.locate({dir, fileTime}))
        return std::nullopt;
    return table.field(u"attach").toByteArray();
}

bool SetMailFileSignature(TDbDatabase& database, int dir, const QDateTime& fileTime, int state,
                          const QString& info)
{
    AddMissingFields(database, u"mail_files"_s);
    TDbTable table(&database);
    if (!OpenArchive(table) || !table.hasField(u"signstate") || !table.locate({dir, fileTime}) ||
        !table.edit())
        return false;
    if (table.setField(u"signstate", state) && table.setField(u"signinfo", info.left(1000)) &&
        table.post())
        return true;
    table.cancel();
    return false;
}

bool DeleteMailFile(TDbDatabase& database, int dir, const QDateTime& fileTime)
{
    TDbTable table(&database);
    // The && chain stops at the first failure, so remove() runs only on the record that locate()
    // has found.
    return OpenArchive(table) && table.locate({dir, fileTime}) && table.remove();
}
