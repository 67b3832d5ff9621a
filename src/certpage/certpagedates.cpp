// Dates as the user typed them: a text that is no date is named before any save, so it is
// never dropped in silence.
#include "certeditpage.h"
#include "goodsgrid.h"

#include "base/langtext.h"
#include "base/shortdate.h"
#include "certificatestore.h"
#include "requiredfields.h"
#include "widgets/messageboxdlg.h"

#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// The boxes' captions come from the required-field list; a date box it does not name is
// described here.
QString dateCaption(const QString& editorName)
{
    for (const QString& rule : RequiredFieldRules()) {
        if (rule.startsWith(editorName + u'='))
            return PickLangText(rule.mid(editorName.size() + 1));
    }
    if (editorName == u"ed_cor_md_date")
        return PickLangText(u"Графа 10: Дата декларации|Графа 10: Дата декларації");
    return editorName;
}

} // namespace

bool TCertEditPage::CheckTypedDates()
{
    QStringList unread;
    QWidget* first = nullptr;
    for (const TCertEditorDef& def : CertEditors()) {
        auto* line = qobject_cast<QLineEdit*>(FEditors.value(def.name));
        if (def.kind != TEditorKind::Date || !line || ReadShortDate(line->text()))
            continue;
        unread << dateCaption(def.name);
        if (!first)
            first = line;
    }
    for (const int row : GoodsGrid->unreadableDateRows()) {
        unread << PickLangText(u"Графа 10, товар %1: Дата счета|Графа 10, товар %1: Дата рахунку")
                      .arg(row + 1);
        if (!first) {
            GoodsGrid->setCurrentCell(row, TGoodsGrid::InvoiceDateColumn);
            first = GoodsGrid;
        }
    }
    if (unread.isEmpty())
        return true;
    const QString text = PickLangText(u"Эти даты не распознаны (ожидается ДД.ММ.ГГГГ):|"
                                      u"Ці дати не розпізнано (очікується ДД.ММ.РРРР):") +
                         u"\r\n"_s + unread.join(u"\r\n"_s);
    ShowMessageDlg(text, u"Предупреждение|Попередження"_s, 0, false, MB_OK | MB_ICONWARNING);
    first->setFocus(Qt::OtherFocusReason);
    return false;
}

void TCertEditPage::showStored()
{
    const std::optional<TCertificate> stored = ::LoadCertificate(FDb, cor_id);
    if (!stored)
        return;
    const bool wasInitialized = std::exchange(Initialized, false);
    setValues(*stored);
    validateEditors();
    Initialized = wasInitialized;
}
