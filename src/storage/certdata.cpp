#include "certdata.h"

#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "connectdatabase.h"
#include "defaultdatabase.h"

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TDbDatabase> OpenCertData(QString* error)
{
    const TXmlIniFile ini;
    const QString server = ini.ReadString(u"DataBaseSettings"_s, u"ServerName"_s);
    if (!server.isEmpty())
        return TDbDatabase::OpenPostgres(server, error, SharedServerConnectTimeout(ini));
    return OpenEmbeddedDatabase(DatabaseFolderPath(), error);
}
