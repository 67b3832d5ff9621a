// The print commands' one connection: the ribbon's print group and print mode, the list's
// print menu, and the goods check after a save. The print page does the work.
#include "mainfrm.h"

#include "base/langtext.h"
#include "certpage/certeditpage.h"
#include "printing/pagecomposer.h"
#include "printing/printpages.h"
#include "printview.h"
#include "register/registerview.h"
#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

TPrintView* TMainFrm::createPrintView()
{
    TPrintView::THost host;
    host.database = [this] { return ListTable.database(); };
    host.currentCorId = [this] {
        return RegisterView ? RegisterView->currentCorId()
                            : ListTable.field(u"cor_id").toLongLong();
    };
    TPrintView::TRibbonControls ribbon;
    ribbon.mode = rgPrintBlank;
    ribbon.print = rib->findChild<QToolButton*>(u"btnCertPrint"_s);
    ribbon.printer = rib->findChild<QToolButton*>(u"btnPrinter"_s);
    ribbon.savePdf = rib->findChild<QToolButton*>(u"btnSavePdf"_s);
    auto* view = new TPrintView(std::move(host), ribbon, pages);
    connect(view, &TPrintView::pagesComposed, this, [this] { WndState = wsPrint; });
    connect(view, &TPrintView::printCommandsChanged, this, [this](bool printerPresent) {
        if (printerPresent)
            captionShortcuts(); // the keys' tool tips again
    });

    connect(rgPrintBlank, &TRadioGroup::changed, view, [this, view] {
        view->ComposePrintPages(rgPrintBlank->Value());
        if (rib->ActiveTab() != ribPrint)
            rib->SetActiveTab(ribPrint);
    });
    connect(ribbon.print, &QToolButton::clicked, view, &TPrintView::btnCertPrintClick);
    connect(ribbon.printer, &QToolButton::clicked, view, &TPrintView::btnPrinterClick);
    connect(ribbon.savePdf, &QToolButton::clicked, view, &TPrintView::btnSavePdfClick);

    // The list's print menu: the certificate, then the statement of each kind.
    connect(btnPrintMenu->findChild<QAction*>(u"btnPrintCert"_s), &QAction::triggered, this,
            [this] { printFromList(-1); });
    const std::pair<QString, int> statements[] = {{u"btnPrintStatement"_s, 0},
                                                  {u"btnPrintEFTAStatement"_s, 1},
                                                  {u"btnPrintEUStatement"_s, 2},
                                                  {u"bntPrintMediterranean"_s, 3}};
    for (const auto& statement : statements) {
        const int kind = statement.second;
        QAction* action = btnPrintMenu->findChild<QAction*>(statement.first);
        if (kind == 0)
            btnPrintMenu->insertSeparator(action);
        connect(action, &QAction::triggered, this, [this, kind] { printFromList(kind); });
    }
    return view;
}

// The list's print menu: kind -1 the certificate, 0 to 3 a statement.
void TMainFrm::printFromList(int kind)
{
    if (ListTable.isEmpty())
        return;
    if (kind < 0)
        PrintPage->ComposePrintPages(pmDataOnBlank);
    else
        PrintPage->ComposeStatementPages(kind);
    if (rib->ActiveTab() != ribPrint)
        rib->SetActiveTab(ribPrint);
}

// After a save the print page names the goods its template cannot hold.
void TMainFrm::bindGoodsCapacityCheck()
{
    connect(CertPage, &TCertEditPage::certificateSaved, PrintPage, &TPrintView::warnUnfitGoods);
}

// The statement by country also sits in the register grid's context menu: the same
// command, connected once with the print menu.
void TMainFrm::addStatementToGridMenu()
{
    if (QAction* statement = btnPrintMenu->findChild<QAction*>(u"btnPrintStatement"_s))
        RegisterView->GridPopupMenu->addAction(statement);
}
