// The main window's tables and its deferred first step.
#include "mainfrm.h"

#include "printtemplates.h"
#include "refdata/datacache.h"
#include "registerpackages.h"
#include "storage/dmremote.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Opens the register's table and does the start-up work that is put off until later. OpenTables
// prepares the table with its fill date order before the certificate pages are created, while
// DeferredInit builds the data cache, adds the document templates to the print menu and reads the
// signature library path. A template's menu entry holds just its id and name; its contents are
// read from the table when the entry is chosen.
const QString CertData = u"CertData"_s;
} // namespace

bool TMainFrm::OpenTables()
{
    // The pages open what they read themselves; the window keeps the register's table for
    // its record count.
    if (!dmRemote().OpenTable(ListTable, u"cert"_s, false, u"cor_id"_s, CertData) ||
        !EnsureFillDateIndex())
        return false;
    // Reached only with the table open and its index set; on failure no pages are created.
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
    FPrintTemplates->fillPrintTemplates();
    readEdsLibraryPath();
    FPackages->settleAbandonedImports();
}
