#include "webservice.h"

using namespace Qt::Literals::StringLiterals;

TUploadResult UploadPackage(const QString&, const QByteArray&, int)
{
    return {-1, u"The customs web service is not available yet."_s};
}
