// The customs office boxes of the parameters page and their pickers.
#include "settingspage.h"

#include "base/docszoom.h"
#include "base/windowmessages.h"
#include "refdata/datacache.h"
#include "refdata/dirresult.h"
#include "refdata/freedir.h"

#include <QDate>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

void TSettingsPage::openCustomsPicker(int dirId)
{
    QLineEdit* edit = dirId == 700 ? edDuaneCode : edAddDuaneCode;
    TDirFilter filter = TDirFilter::validOn(QDate::currentDate());
    if (dirId == 800) {
        // The subdivisions of the office in the office box; all of them without one.
        filter = {};
        const QString office = edDuaneCode->text().trimmed();
        TDataCache* cache = DataCache();
        if (!office.isEmpty() && cache && cache->FindKey(u"duane"_s, u"code"_s, {office}))
            filter = TDirFilter::group(cache->GetValuesByName(u"rootkey").toInt());
    }
    OpenFreeDir(DocsZoom(), dirId, this, edit->text().trimmed(), filter);
}

bool TSettingsPage::event(QEvent* event)
{
    auto* message = dynamic_cast<TWindowMessage*>(event);
    if (!message || message->message() != WM_DIRRESULT)
        return QWidget::event(event);
    const std::vector<TDirResultRecord> records = ReadDirResult(message->text);
    QLineEdit* edit = message->wParam == 700   ? edDuaneCode
                      : message->wParam == 800 ? edAddDuaneCode
                                               : nullptr;
    if (edit && !records.empty()) {
        edit->setText(records.front().value(u"CODE"));
        edit->setFocus(Qt::OtherFocusReason);
    }
    return true;
}
