/*
 * Brings a shared PostgreSQL database to the state the program needs, and builds the name under
 * which a server is shown. PrepareSharedDatabase holds one advisory lock across its steps: the
 * tables if missing, the triggers that sit on them, the structure file, then the stock texts. A
 * failure in the first three ends the run with false. The lock belongs to the database session, so
 * db must outlive it.
 */
#include "shareddatabase.h"

#include "certdata.h"
#include "dbdatabase.h"
#include "dbquery.h"
#include "defaultdatabase.h"
#include "localaliasfiles.h"
#include "patchdatabase.h"
#include "registernotify.h"
#include "stocktemplates.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// The advisory lock every Plemo process takes while it makes or changes the register's
// structure ("PLEM" "SETU").
constexpr qint64 SetupLockKey = 0x504C454D53455455LL;

const QString StructureFile = u"version.xml"_s;

// Held for the whole preparation, released on every path.
class TSetupLock
{
public:
    // pg_advisory_lock waits until no other session holds the key, so a second process pauses here
    // instead of failing. Being a session lock, it outlasts the commits and rollbacks of the steps
    // in between, hence the explicit unlock through the same db.
    explicit TSetupLock(TDbDatabase& db) : FDb(db)
    {
        TDbQuery query(FDb);
        FHeld = query.exec(u"SELECT pg_advisory_lock(?)"_s, {SetupLockKey});
        FError = query.lastError();
    }
    ~TSetupLock()
    {
        if (FHeld)
            TDbQuery(FDb).exec(u"SELECT pg_advisory_unlock(?)"_s, {SetupLockKey});
    }
    bool held() const { return FHeld; }
    QString error() const { return FError; }

private:
    TDbDatabase& FDb;
    bool FHeld = false;
    QString FError;
};

bool applyStructureFile(TDbDatabase& db, const QString& folder,
                        const std::function<void(const QString&)>& log, QString* error)
{
    const QString path = QDir(folder).filePath(StructureFile);
    // An empty folder would make QDir mean the working directory. The existence test also keeps
    // the log truthful, since PatchDatabase returns 0 when it cannot open the file.
    if (folder.isEmpty() || !QFileInfo::exists(path))
        return true;
    TLocalAliasFiles files(folder);
    QString problem;
    if (PatchDatabase(db, files, CertDataAlias, StructureFile, &problem) != 0) {
        if (error)
            *error = u"structure file %1: %2 (kept for the next start)"_s.arg(path, problem);
        return false;
    }
    log(u"applied the structure file %1"_s.arg(path));
    return true;
}

} // namespace

bool PrepareSharedDatabase(TDbDatabase& db, const QString& structureFolder,
                           const std::function<void(const QString&)>& log, QString* error)
{
    const TSetupLock lock(db);
    if (!lock.held()) {
        if (error)
            *error = lock.error();
        return false;
    }
    // Tested under the lock: a process that had to wait sees the tables the first one made and
    // does not fill them again.
    if (!HasCertificateRegister(db)) {
        if (!FillDefaultDatabase(db, error))
            return false;
        log(u"made the certificate register: tables, dictionary and reference data"_s);
    }
    // Open registers follow each other's saves; a register made by an earlier version
    // gets the triggers here too.
    if (!EnsureRegisterNotifications(db, error))
        return false;
    if (!applyStructureFile(db, structureFolder, log, error))
        return false;
    // Not worth refusing the office over: the templates stay as they were, and it is said.
    QString problem;
    const int replaced = UpdateStockTexts(db, &problem);
    if (replaced < 0)
        log(u"print templates not brought up to date: "_s + problem);
    else if (replaced > 0)
        log(u"brought %1 print templates and statement texts to this version's"_s.arg(replaced));
    return true;
}

QString SharedServerDisplayName(const QString& connection)
{
    // Cutting at the last @ removes a password that itself contains one; the options after the
    // first ? go next. A URI without an @ keeps its scheme.
    if (connection.contains(u"://"))
        return connection.section(u'@', -1).section(u'?', 0, 0); // a URI without its user
    // key=value pairs, values bare or in single quotes.
    static const QRegularExpression pair(uR"((\w+)\s*=\s*('(?:[^'\\]|\\.)*'|\S+))"_s);
    QString service;
    QString dbname;
    QString host;
    QString port;
    // A quoted value is matched whole, so text like dbname=x inside a quoted password is not taken
    // for a pair. Keys not tested below are dropped, the password's among them.
    for (const QRegularExpressionMatch& match : pair.globalMatch(connection)) {
        QString value = match.captured(2);
        if (value.startsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        const QString key = match.captured(1).toLower();
        // Whatever their order, host wins over hostaddr, which only fills a gap.
        if (key == u"service")
            service = value;
        else if (key == u"dbname")
            dbname = value;
        else if (key == u"host" || (key == u"hostaddr" && host.isEmpty()))
            host = value;
        else if (key == u"port")
            port = value;
    }
    if (service.isEmpty() && dbname.isEmpty() && host.isEmpty())
        return connection.contains(u'=') ? u"localhost"_s : connection; // a service name
    if (!service.isEmpty())
        return service;
    // As an example, dbname=plemo host=srv port=5433 gives "plemo @ srv:5433", and without the
    // host "plemo @ localhost:5433".
    QString where = host.isEmpty() ? u"localhost"_s : host;
    if (!port.isEmpty())
        where += u':' + port;
    return dbname.isEmpty() ? where : dbname + u" @ "_s + where;
}
