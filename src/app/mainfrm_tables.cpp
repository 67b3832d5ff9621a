// The main window's tables and its deferred first step.
#include "mainfrm.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "packages/imfximport.h"
#include "refdata/datacache.h"
#include "richtext/frmmodalsrvedit.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/messageboxdlg.h"

#include <QBuffer>
#include <QMenu>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString CertData = u"CertData"_s;
} // namespace

bool TMainFrm::OpenTables()
{
    // The pages open what they read themselves; the window keeps the register's table for
    // its record count.
    if (!dmRemote().OpenTable(ListTable, u"cert"_s, false, u"cor_id"_s, CertData) ||
        !EnsureFillDateIndex())
        return false;
    CreateCertificatePages();
    return true;
}

bool TMainFrm::EnsureFillDateIndex()
{
    // The register lists certificates by fill date; older databases lack that index.
    return ListTable.ensureIndex(u"cor_fill_date"_s, u"cor_fill_date"_s) &&
           ListTable.setIndexFieldNames(u"cor_fill_date"_s);
}

void TMainFrm::DeferredInit()
{
    if (DataCache())
        return;
    CreateDataCache(CertData);
    fillPrintTemplates();
    readEdsLibraryPath();
    // Page files an import killed before its end left aside are settled at the next start.
    if (TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias))
        RemoveAbandonedImportFiles(*db, ImportImagesFolder());
}

void TMainFrm::fillPrintTemplates()
{
    TDbTable DocMaskTable;
    if (!dmRemote().OpenTable(DocMaskTable, u"doc_mask"_s, true, u"id"_s, CertData) ||
        !DocMaskTable.hasField(u"id") || !DocMaskTable.hasField(u"name"))
        return;
    btnPrintMenu->setUpdatesEnabled(false);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    for (DocMaskTable.first(); !DocMaskTable.eof(); DocMaskTable.next()) {
        const QVariant name = DocMaskTable.field(u"name");
        if (name.isNull())
            continue;
        if (FTemplateActions.isEmpty())
            btnPrintMenu->addSeparator();
        const int id = DocMaskTable.field(u"id").toInt();
        QAction* action = btnPrintMenu->addAction(icon, name.toString());
        action->setData(id);
        action->setObjectName(u"docTemplate%1"_s.arg(id));
        connect(action, &QAction::triggered, this,
                [this, action] { btnEditFileMaskClick(action); });
        FTemplateActions.append(action);
    }
    btnPrintMenu->setUpdatesEnabled(true);
}

void TMainFrm::btnEditFileMaskClick(QAction* sender)
{
    const int id = sender->data().toInt();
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
    DocMaskTable.close();
    TfrmModalSRVEdit window(this);
    QString error;
    if (!window.LoadFromStream(&stream, sender->text(), &error)) {
        ShowMessageDlg(text + u"\r\n"_s + error, PickLangText(u"Предупреждение|Попередження"), 0,
                       false, MB_ICONSTOP);
        return;
    }
    window.exec();
}
