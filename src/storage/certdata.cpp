#include "certdata.h"

#include "app/programfolder.h"
#include "app/xmlinifile.h"
#include "defaultdatabase.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TDbDatabase> OpenCertData(QString* error)
{
    const QString server = TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s);
    if (!server.isEmpty())
        return TDbDatabase::OpenPostgres(server, error);
    const QString file = EmbeddedDatabaseFile(DatabaseFolderPath());
    const bool isNew = !QFileInfo::exists(file);
    auto db = TDbDatabase::OpenSqlite(file, error);
    if (db && isNew && !FillDefaultDatabase(*db, error))
        return nullptr;
    return db;
}
