// The customs office boxes of the parameters page and their pickers.
#include "settingspage.h"

#include "base/windowmessages.h"
#include "refdata/customspicker.h"
#include "refdata/dirresult.h"

#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

void TSettingsPage::openCustomsPicker(int dirId)
{
    // The office code goes along for both directories, since the subdivisions in 800 depend on it.
    // The choice returns later as WM_DIRRESULT, handled in event().
    QLineEdit* edit = dirId == 700 ? edDuaneCode : edAddDuaneCode;
    OpenCustomsPicker(dirId, this, edDuaneCode->text(), edit->text());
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
    // Only the first record is used. An empty result or another directory number changes no box,
    // yet the message still counts as handled.
    if (edit && !records.empty()) {
        edit->setText(records.front().value(u"CODE"));
        edit->setFocus(Qt::OtherFocusReason);
    }
    return true;
}
