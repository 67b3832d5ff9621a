// The main window's tables and its deferred first step.
#include "mainfrm.h"

#include "refdata/datacache.h"
#include "storage/dmremote.h"
#include "base/windowmessages.h"

#include <QMenu>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString CertData = u"CertData"_s;
} // namespace

bool TMainFrm::OpenTables()
{
    struct TTableToOpen
    {
        TDbTable* table;
        QString name;
        QString index;
        bool readOnly;
    };
    const TTableToOpen tables[] = {
        {&LngTable, u"language"_s, u"lng"_s, true},
        {&Cert_types, u"cert_types"_s, u"cor_type"_s, true},
        {&CliTable, u"cert_client"_s, u"cor_cli_id"_s, true},
        {&cliTable2, u"cert_client"_s, u"cor_cli_id"_s, true},
        {&GoodsTable, u"cert_goods"_s, u"cor_id;cor_g_num"_s, true},
        {&ListTable, u"cert"_s, u"cor_id"_s, false},
    };
    for (const TTableToOpen& entry : tables) {
        if (!dmRemote().OpenTable(*entry.table, entry.name, entry.readOnly, entry.index, CertData))
            return false;
    }
    if (!EnsureFillDateIndex())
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
}

void TMainFrm::fillPrintTemplates()
{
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
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT docTemplateChosen(id); });
        FTemplateActions.append(action);
    }
    btnPrintMenu->setUpdatesEnabled(true);
}
