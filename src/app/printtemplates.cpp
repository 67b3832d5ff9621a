/*
 * Turns the rows of the doc_mask table into menu actions and, when one is triggered, shows that
 * row's file in a modal rich-text window. An action carries only the row's id and name. The click
 * handler opens the table again, finds the row by that id and reads the file then, so no template
 * contents are held between clicks.
 */
#include "printtemplates.h"

#include "base/langtext.h"
#include "richtext/frmmodalsrvedit.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"
#include "widgets/messageboxdlg.h"

#include <QBuffer>
#include <QMenu>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString CertData = u"CertData"_s;
} // namespace

TPrintTemplates::TPrintTemplates(QMenu* menu, QWidget* window, QObject* parent)
    : QObject(parent), FMenu(menu), FWindow(window)
{}

void TPrintTemplates::fillPrintTemplates()
{
    TDbTable DocMaskTable;
    // Without the table or either column the menu stays untouched.
    if (!dmRemote().OpenTable(DocMaskTable, u"doc_mask"_s, true, u"id"_s, CertData) ||
        !DocMaskTable.hasField(u"id") || !DocMaskTable.hasField(u"name"))
        return;
    FMenu->setUpdatesEnabled(false);
    const QIcon icon = FWindow->style()->standardIcon(QStyle::SP_FileDialogContentsView);
    for (DocMaskTable.first(); !DocMaskTable.eof(); DocMaskTable.next()) {
        const QVariant name = DocMaskTable.field(u"name");
        if (name.isNull())
            continue;
        // The separator goes in with the first named row, so a table without names adds nothing.
        if (FTemplateActions.isEmpty())
            FMenu->addSeparator();
        const int id = DocMaskTable.field(u"id").toInt();
        QAction* action = FMenu->addAction(icon, name.toString());
        action->setData(id);
        action->setObjectName(u"docTemplate%1"_s.arg(id));
        connect(action, &QAction::triggered, this,
                [this, action] { btnEditFileMaskClick(action); });
        FTemplateActions.append(action);
    }
    FMenu->setUpdatesEnabled(true);
}

void TPrintTemplates::btnEditFileMaskClick(QAction* sender)
{
    const int id = sender->data().toInt();
    // toInt gives 0 for data that is no number, so such an entry does nothing.
    if (id <= 0)
        return;
    const QString text =
        PickLangText(u"Невозможно получить доступ к шаблону выбранного документа !|"
                     u"Неможливо отримати доступ до шаблону обраного документа !");
    TDbTable DocMaskTable;
    if (!dmRemote().OpenTable(DocMaskTable, u"doc_mask"_s, true, u"id"_s, CertData) ||
        !DocMaskTable.locate({id})) {
        ShowMessageDlg(text, PickLangText(u"Предупреждение|Попередження"), 0, false, MB_ICONSTOP);
        return;
    }
    QBuffer stream;
    stream.setData(DocMaskTable.field(u"file"_s).toByteArray());
    // The buffer keeps the bytes itself, so the table need not stay open while the modal window
    // runs.
    DocMaskTable.close();
    TfrmModalSRVEdit window(FWindow);
    QString error;
    if (!window.LoadFromStream(&stream, sender->text(), &error)) {
        ShowMessageDlg(text + u"\r\n"_s + error, PickLangText(u"Предупреждение|Попередження"), 0,
                       false, MB_ICONSTOP);
        return;
    }
    window.exec();
}
