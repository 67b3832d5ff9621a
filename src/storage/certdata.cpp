/*
 * Opens the shared PostgreSQL server when the settings name one, else the embedded database. A
 * named server that cannot be opened or lacks the certificate register gives null; the embedded
 * database is not tried in its place.
 */
#include "certdata.h"

#include "base/langtext.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "connectdatabase.h"
#include "defaultdatabase.h"

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TDbDatabase> OpenCertData(QString* error)
{
    const TXmlIniFile ini;
    const QString server = ini.ReadString(u"DataBaseSettings"_s, u"ServerName"_s);
    if (!server.isEmpty()) {
        auto db = TDbDatabase::OpenPostgres(server, error, SharedServerConnectTimeout(ini));
        if (db && !HasCertificateRegister(*db)) {
            if (error)
                *error = SharedServerNotSetUpText(server, CurrentLanguage());
            db.reset();
        }
        return db;
    }
    return OpenEmbeddedDatabase(DatabaseFolderPath(), error);
}
