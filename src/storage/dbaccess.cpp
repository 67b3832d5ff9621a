/*
 * Forwards table, query and file requests to the one session object that dmRemote() returns.
 * RunSQL and IsExistsTable are bound to CertDataAlias, while the other calls take the alias from
 * their caller. RunSQL and PatchDatabase activate the session first and then work on the
 * TDbDatabase it gives for the alias. Patching reaches its structure file through a small adapter
 * that maps TAliasFiles onto the session's file calls.
 */
#include "dbaccess.h"

#include "aliasfiles.h"
#include "certdata.h"
#include "dbquery.h"
#include "dbtable.h"
#include "dmremote.h"
#include "patchdatabase.h"
#include "remotefs/rfsclientplugin.h"
#include "stocktemplates.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

// The alias's folder through the session's remote-file channel.
class SessionAliasFiles : public TAliasFiles
{
public:
    explicit SessionAliasFiles(QString alias) : FAlias(std::move(alias)) {}
    std::unique_ptr<QIODevice> openRead(const QString& fileName) override
    {
        return OpenDbFileRead(FAlias, fileName);
    }
    bool deleteFile(const QString& fileName) override
    {
        TpsnxRFSPlugin* plugin = dmRemote().rfsPlugin();
        // A missing plugin counts as a failed deletion, and so does any result other than 0.
        return plugin && plugin->DeleteFile(fileName) == 0;
    }

private:
    QString FAlias;
};

} // namespace

bool OpenDbTable(TDbTable& table, const QString& tableName, const QString& alias, bool readOnly,
                 const QString& indexFieldNames)
{
    return dmRemote().OpenTable(table, tableName, readOnly, indexFieldNames, alias);
}

std::unique_ptr<TDbTable> NewDbTable(const QString& tableName, const QString& alias,
                                     const QString& indexFieldNames, bool readOnly)
{
    return dmRemote().FullOpen(tableName, readOnly, indexFieldNames, alias);
}

std::unique_ptr<TDbQuery> NewDbQuery(const QString& alias)
{
    return dmRemote().InitQuery(alias);
}

bool DbTableExists(const QString& tableName, const QString& alias)
{
    return dmRemote().TestOnExists(tableName, alias);
}

std::unique_ptr<QIODevice> OpenDbFile(const QString& alias, const QString& fileName, quint32 mode)
{
    return dmRemote().CreateRemoteFileStream(alias, fileName, mode);
}

std::unique_ptr<QIODevice> OpenDbFileRead(const QString& alias, const QString& fileName)
{
    return OpenDbFile(alias, fileName, fmOpenReadShared);
}

bool RunSQL(const QString& sql)
{
    dmRemote().SetActive(true);
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    return db && db->exec(sql);
}

bool IsExistsTable(const QString& tableName)
{
    return DbTableExists(tableName, CertDataAlias);
}

int PatchDatabase(const QString& alias, const QString& fileName, QString* error)
{
    dmRemote().SetActive(true);
    TDbDatabase* db = dmRemote().GetDatabase(alias);
    SessionAliasFiles files(alias);
    // Without a database the outcome hangs on the structure file: if it does not open there is
    // nothing to do and the result is 0, but a file that opens cannot be applied and gives 1.
    if (!db) {
        if (!files.openRead(fileName))
            return 0;
        if (error)
            *error = u"Alias : %1 does not exists"_s.arg(alias);
        return 1;
    }
    const int patched = PatchDatabase(*db, files, alias, fileName, error);
    QString problem;
    // Runs even when the patch failed. A negative count turns the result into 1, but *error is
    // filled only after a successful patch, so the patch's own reason is not overwritten.
    if (UpdateStockTexts(*db, &problem) < 0) {
        qWarning().noquote() << "print templates not brought up to date:" << problem;
        if (patched == 0 && error)
            *error = problem;
        return 1;
    }
    return patched;
}
