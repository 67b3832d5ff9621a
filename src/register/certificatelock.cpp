/*
 * Keeps two sessions from changing one certificate, using the database's record locks. Taking,
 * releasing and checking a lock must name the same table and corId to meet.
 */
#include "certificatelock.h"

#include "storage/dbdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString CertTable = u"cert"_s;
}

QString BeginEditCertificate(TDbDatabase& db, qint64 corId)
{
    return db.lockRecord(CertTable, corId) ? QString() : EditLockedText;
}

void EndEditCertificate(TDbDatabase& db, qint64 corId)
{
    db.unlockRecord(CertTable, corId);
}

QString CheckDeleteCertificate(TDbDatabase& db, qint64 corId)
{
    return db.isLockedByOther(CertTable, corId) ? DeleteLockedText : QString();
}
