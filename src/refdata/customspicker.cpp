/*
 * Turns an office code into a directory filter and opens the picker with it.
 */
#include "customspicker.h"

#include "base/docszoom.h"
#include "datacache.h"
#include "freedir.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;

void OpenCustomsPicker(int dirId, QWidget* opener, const QString& officeCode, const QString& search)
{
    TDirFilter filter = TDirFilter::validOn(QDate::currentDate());
    // Other directory numbers keep the filter for today and ignore officeCode. An absent cache
    // counts like an unknown code: no filter.
    if (dirId == 800) {
        filter = {};
        const QString office = officeCode.trimmed();
        TDataCache* cache = DataCache();
        if (!office.isEmpty() && cache && cache->FindKey(u"duane"_s, u"code"_s, {office}))
            filter = TDirFilter::group(cache->GetValuesByName(u"rootkey").toInt());
    }
    OpenFreeDir(DocsZoom(), dirId, opener, search.trimmed(), filter);
}
