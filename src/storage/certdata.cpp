#include "certdata.h"

#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "defaultdatabase.h"


using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TDbDatabase> OpenCertData(QString* error)
{
    const QString server = TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s);
    if (!server.isEmpty())
        return TDbDatabase::OpenPostgres(server, error);
    return OpenEmbeddedDatabase(DatabaseFolderPath(), error);
}
