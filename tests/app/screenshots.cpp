// plemo-screenshots: renders the main window on each page in both languages and the
// program's dialogs (among them the rich-text window with a starter document) to PNG
// files, offscreen, in a fresh program folder. The print page is shown in its three print
// modes and with the exporter's application, and each of those pages is also rendered
// alone at a size that shows whether every text sits in its box.
#include "app/aboutdlg.h"
#include "app/frametestenv.h"
#include "app/mainfrm.h"
#include "app/startup.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "certpage/certificate.h"
#include "certpage/certificatestore.h"
#include "mail/edsmailparam.h"
#include "mail/frmimportmanager.h"
#include "mail/importmailbox.h"
#include "mail/mailarchive.h"
#include "packages/imfxzip.h"
#include "printing/pageunits.h"
#include "printing/printpages.h"
#include "register/registerview.h"
#include "richtext/frmmodalsrvedit.h"
#include "spreadsheet/frmloadinvoice.h"
#include "spreadsheet/loadschemestore.h"
#include "storage/certdata.h"
#include "storage/dbaccess.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"
#include "widgets/messageboxdlg.h"
#include "widgets/printercheck.h"
#include "widgets/ribbon.h"
#include "widgets/showerrors.h"

#include "testworkbooks.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSemaphore>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set once at the start of main, before the first picture; save and savePage both build their file
// paths from it.
QDir outDir;

// Grabs a widget into a PNG in the output folder. A written path goes to stdout and a failure to
// stderr, and the run goes on either way, so one bad picture does not cost the others.
void save(QWidget* widget, const QString& name)
{
    // Lets pending layout, resize and repaint events run first, so that the picture shows the
    // state the caller has just set.
    QApplication::processEvents();
    const QString file = outDir.filePath(name + u".png"_s);
    if (!widget->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// The goods of a certificate: the last one has enough lines to fill most of box 8.
QList<QVariantList> sampleGoods(int lines, const QDate& invoiceDate)
{
    static const std::pair<const char16_t*, double> goods[] = {
        {u"Hot-rolled steel sheets, 10 bundles, marks DSW/IT 1-10, HS 7208 51", 24500.0},
        {u"Steel pipes, seamless, 4 packages, marks DSW/IT 11-14, HS 7304 19", 8300.0},
        {u"Cold-rolled steel coils, 3 coils on wooden skids, marks DSW/IT 15-17, "
         u"HS 7209 16",
         21450.5},
        {u"Steel wire rod, 6 coils, marks DSW/IT 18-23, HS 7213 91", 12600.0},
        {u"Galvanised steel sheets, 2 bundles, marks DSW/IT 24-25, HS 7210 49", 4980.25},
        {u"Steel angles, equal-sided, 5 bundles, marks DSW/IT 26-30, HS 7216 21", 9870.0},
    };
    QList<QVariantList> result;
    // Asking for more lines than the table holds gives all six. Three lines share an invoice: i =
    // 0 to 2 give INV-2026-114 and i = 3 to 5 give INV-2026-115, because i / 3 is an integer
    // division.
    for (int i = 0; i < lines && i < int(std::size(goods)); ++i)
        result << QVariantList{
            QString::fromUtf16(goods[i].first), goods[i].second, u"KGM"_s, u"kg"_s,
            u"INV-2026-%1"_s.arg(114 + i / 3),  invoiceDate};
    return result;
}

// A few certificates as a broker's register holds them, filled in every box. The id of the
// last one, which has several goods lines; 0 when none could be saved.
qint64 addCertificates()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return 0;
    struct Sample
    {
        const char16_t* number;
        const char16_t* exporterCode;
        const char16_t* exporter;
        const char16_t* consignee;
        const char16_t* country;
        const char16_t* countryName;
        // Counted back from today, so the dates in the pictures move with the day of the run.
        int daysAgo;
        int goodsLines;
    };
    const Sample samples[] = {
        {u"AA 000101", u"14360570", u"PJSC \"Dnipro Steel Works\"", u"Stahlhandel Nord GmbH", u"DE",
         u"GERMANY", 6, 2},
        {u"AA 000102", u"30991664", u"LLC \"Podillia Grain\"", u"Agro Polska Sp. z o.o.", u"PL",
         u"POLAND", 3, 1},
        {u"AA 000103", u"14360570", u"PJSC \"Dnipro Steel Works\"", u"Metal Trade Italia S.r.l.",
         u"IT", u"ITALY", 0, 6},
    };
    // Keeps the id of the latest sample that was saved: if the third one fails, the id of the
    // second is returned.
    qint64 last = 0;
    for (const Sample& sample : samples) {
        const QDate day = QDate::currentDate().addDays(-sample.daysAgo);
        TCertificate c = NewCertificateValues(QDateTime(day, QTime(9, 30)), u"EN"_s);
        // The assignment replaces the whole exporter part, while the certificate fields further
        // down are inserted one by one.
        c.exporter = {{u"cor_cli_code"_s, QString::fromUtf16(sample.exporterCode)},
                      {u"cor_cli_name"_s, QString::fromUtf16(sample.exporter)},
                      {u"cor_cli_adr"_s, u"49000, Ukraine, Dnipro, Naberezhna str. 12"_s},
                      {u"cor_cli_cnt"_s, u"UA"_s},
                      {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
        c.consignee = {{u"cor_cli_name"_s, QString::fromUtf16(sample.consignee)},
                       {u"cor_cli_adr"_s, u"Industriestrasse 5"_s},
                       {u"cor_cli_cnt"_s, QString::fromUtf16(sample.country)},
                       {u"cor_cli_cnt_name"_s, QString::fromUtf16(sample.countryName)}};
        // Built anew for each sample, as the number, the country and the dates come from it; the
        // other texts are the same in all three.
        const std::pair<QString, QVariant> fields[] = {
            {u"cor_number"_s, QString::fromUtf16(sample.number)},
            {u"cor_dest_code"_s, QString::fromUtf16(sample.country)},
            {u"cor_dest_name"_s, QString::fromUtf16(sample.countryName)},
            {u"cor_btw2_code"_s, u"EU"_s},
            {u"cor_btw2_name"_s, u"EUROPEAN UNION"_s},
            {u"cor_trn_detail"_s, u"By truck AA1234BB / AA5678BB\r\nvia Yahodyn - Dorohusk"_s},
            {u"cor_remarks"_s, u"Invoices of the goods lines attached"_s},
            {u"cor_iss_cust_name"_s, u"Dnipro customs, customs post \"Dnipro-tsentralnyi\""_s},
            {u"cor_iss_cnt_name"_s, u"UKRAINE"_s},
            {u"cor_iss_place"_s, u"Dnipro"_s},
            {u"cor_iss_date"_s, day},
            {u"cor_iss_name"_s, u"O. Kovalenko"_s},
            {u"cor_fill_place"_s, u"Dnipro"_s},
            {u"cor_fill_date"_s, day},
            {u"cor_fill_name"_s, u"I. Petrenko, customs broker"_s},
            {u"cor_md_type"_s, u"EK-10"_s},
            {u"cor_md_num"_s, u"UA110180/2026/012345"_s},
            {u"cor_md_date"_s, day},
            {u"order_conds"_s, u"The goods were wholly produced in Ukraine at the exporter's plant "
                               u"in Dnipro from Ukrainian iron ore."_s},
            {u"order_docs"_s, u"Commercial invoices, packing lists, the manufacturer's "
                              u"declaration of origin"_s},
            {u"order_place"_s, u"Dnipro"_s},
            {u"order_issued"_s, u"I. Petrenko, customs broker, power of attorney 12/2026"_s},
        };
        for (const auto& [name, value] : fields)
            c.cert.insert(name, value);
        c.goods = sampleGoods(sample.goodsLines, day);
        const TSaveResult saved = SaveCertificate(*db, c);
        // A failed sample is reported and skipped, and the loop goes on to the next.
        if (!saved.ok)
            std::fprintf(stderr, "cannot save a sample: %s\n", qPrintable(saved.error));
        else
            last = saved.corId;
    }
    return last;
}

// A page alone at 150 pixels per inch, on white paper, as the printer would lay it.
void savePage(const TPrintPages& pages, int index, const QString& name)
{
    // The scale is 150 / 25.4, about 5.9 dots per millimetre, so a sheet of 210 x 297 mm becomes
    // an image of 1240 x 1754 pixels.
    constexpr double dpi = 150;
    constexpr double dotsPerMm = dpi / 25.4;
    const TPrintPage& page = pages.page(index);
    QImage image((page.paperMm * dotsPerMm).toSize(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the paper has to be filled before anything is painted
    // on it.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Two units meet here: the page's place on the paper is in millimetres and is scaled by
    // dotsPerMm, while its size is in units of PageDpi and is scaled by dpi / PageDpi.
    pages.paintPage(index, painter,
                    QRectF(page.placeMm.topLeft() * dotsPerMm, QSizeF(page.size) * dpi / PageDpi));
    // Ends the painting before the image is written, so the painter no longer holds it.
    painter.end();
    const QString file = outDir.filePath(name + u".png"_s);
    if (!image.save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// The certificate in the three print modes and its application, each page alone.
void savePrintedPages(qint64 corId)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    // An id of 0 is what addCertificates returns when no sample was saved; there is nothing to
    // print then.
    if (!db || corId == 0)
        return;
    TPrintPages pages;
    for (const int mode : {pmDataOnly, pmBlankOnly, pmDataOnBlank}) {
        // Drops the page of the previous mode, so that index 0 below is the page of this one.
        pages.clear();
        if (!pages.MakePrintablePage(*db, corId, mode, tkCertificate))
            std::fprintf(stderr, "cannot compose mode %d: %s\n", mode,
                         qPrintable(pages.lastError()));
        else
            savePage(pages, 0, u"page-mode%1"_s.arg(mode));
    }
    if (!pages.ComposeStatementPages(*db, corId, 0, QSizeF(210, 297), QMarginsF(10, 10, 10, 10)))
        std::fprintf(stderr, "cannot compose the application: %s\n", qPrintable(pages.lastError()));
    // The number of application pages is known only after composing, so each gets a file of its
    // own, numbered from 1.
    for (int i = 0; i < pages.PageCount(); ++i)
        savePage(pages, i, u"page-statement-%1"_s.arg(i + 1));
}

// Walks the main window through the list, editor, print and settings pages and saves each state.
// The steps build on each other: zoom, print mode and active tab carry over from one picture to
// the next, so a new step belongs where the state it needs is already set.
void savePages(TMainFrm& frm, const QString& language)
{
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribList);
    // The newest certificate opened to show its goods level.
    QTreeView* grid = Ui(&frm).RegisterView->ListGrid;
    // Expands the first top-level row of the register.
    grid->expand(grid->model()->index(0, 0));
    save(&frm, u"main-list-"_s + language);
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribEdit);
    save(&frm, u"main-edit-"_s + language);
    Ui(&frm).ZoomBar->setValue(100); // 150 %
    save(&frm, u"main-edit-150-"_s + language);
    // Leaves the enlarged view, so that the plain editor picture of the second language is not
    // taken at 150 %.
    Ui(&frm).ZoomBar->setValue(50);
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribPrint);
    save(&frm, u"main-print-"_s + language);
    const QList<QRadioButton*> modes = Ui(&frm).rgPrintBlank->findChildren<QRadioButton*>();
    // The mode in the file name is the button's position in the group counted from 1, hence the
    // mode - 1 for the list.
    for (int mode = 1; mode <= modes.size(); ++mode) {
        modes.at(mode - 1)->click();
        save(&frm, u"main-print-mode%1-"_s.arg(mode) + language);
    }
    Ui(&frm).btnPrintMenu->findChild<QAction*>(u"btnPrintStatement"_s)->trigger();
    save(&frm, u"main-statement-"_s + language);
    // Turns to the next page of the application, which the following picture shows.
    Ui(&frm).PrintPage->findChild<QToolButton*>(u"btnNextPage"_s)->click();
    save(&frm, u"main-statement-text-"_s + language);
    modes.last()->click();
    frm.btnSettingsClick();
    save(&frm, u"main-settings-"_s + language);
    // Ends on the list tab, the same one the next call starts from.
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribList);
}

// Shows each dialog with show() and not exec(), so the code runs on to the grab without waiting
// for an answer. The dialogs are local objects and stay open until the function returns.
void saveDialogs(TMainFrm& frm, const QString& language)
{
    TMessageBoxDlg message(&frm);
    // The texts hold a Russian half, a bar and a Ukrainian half; PickLangText takes the one for
    // the current language, so main has to switch the language before this call.
    message.Prepare(PickLangText(u"Есть несохраненные данные !|Є незбережені дані !"),
                    u"Предупреждение|Попередження"_s, 0, true, MB_YESNOCANCEL | MB_ICONQUESTION);
    message.show();
    save(&message, u"message-"_s + language);

    // Each entry has a null in place of the field to jump to, as the dialog is only looked at
    // here.
    TfrmShowErrors errors(&frm, u"Сохранить?|Зберегти?"_s,
                          {{PickLangText(u"Графа 1: Название|Графа 1: Назва"), nullptr},
                           {PickLangText(u"Графа 4: Код страны|Графа 4: Код країни"), nullptr},
                           {PickLangText(u"Дата заявки|Дата заявки"), nullptr}},
                          &frm);
    errors.show();
    save(&errors, u"errors-"_s + language);

    // The sending dialog with a subdivision code one character short: its box is marked.
    TEDSMailParam sending({u"broker@oliyar.com.ua"_s, u"UA100000"_s, u"1001"_s, false}, true, &frm);
    sending.show();
    save(&sending, u"sending-"_s + language);

    // The rich-text window with the starter cover letter of a new database.
    QFile letter(u":/data/doc_mask_cover_letter.xml"_s);
    QBuffer stream;
    // If the letter cannot be opened the buffer stays empty and no message is printed here.
    if (letter.open(QIODevice::ReadOnly))
        stream.setData(letter.readAll());
    TfrmModalSRVEdit richText(&frm);
    richText.LoadFromStream(&stream, PickLangText(u"Сопроводительное письмо|Супровідний лист"));
    richText.resize(1100, 800);
    richText.show();
    richText.SetZoom(100);
    save(&richText, u"richtext-"_s + language);
}

// The goods import window on an invoice workbook written now, with a stored scheme bound:
// goods rows 5 to 24, description B, weight C, unit name D, invoice number B1, date B2.
void saveImportWindow(TMainFrm& frm, const QString& language)
{
    QString error;
    const QString folder = TestWorkbookFolder(&error);
    // Without a workbook only this picture is missing: the function reports the reason and
    // returns, and main goes on.
    if (folder.isEmpty()) {
        std::fprintf(stderr, "no workbook for the import window: %s\n", qPrintable(error));
        return;
    }
    TLoadScheme scheme;
    // Scheme rows and columns count from zero: setRow(4) is row 5 of the sheet, setRow(23) is row
    // 24 and setColumn(1) is column B.
    scheme.item(TLoadScheme::StartRow).setRow(4);
    scheme.item(TLoadScheme::EndRow).setRow(23);
    scheme.item(TLoadScheme::Description).setColumn(1);
    scheme.item(TLoadScheme::GrossWeight).setColumn(2);
    scheme.item(TLoadScheme::UnitName).setColumn(3);
    // Each of these two items is a single cell, so it gets both a row and a column: row 0 with
    // column 1 is B1, row 1 with column 1 is B2.
    for (const auto& [item, row] :
         {std::pair{TLoadScheme::InvoiceNumber, 0}, std::pair{TLoadScheme::InvoiceDate, 1}}) {
        scheme.item(item).setRow(row);
        scheme.item(item).setColumn(1);
    }
    {
        // The inner block ends the life of the settings object before the import window is
        // created.
        TXmlIniFile ini;
        TLoadSchemeStore(ini).save(u"Invoice pipes"_s, scheme, false);
    }
    TfrmLoadInvoice window(&frm);
    if (!window.openWorkbook(TestWorkbook(u"long_invoice.xlsx"_s), &error)) {
        std::fprintf(stderr, "import window: %s\n", qPrintable(error));
        return;
    }
    window.resize(1100, 650);
    window.show();
    auto* view = window.findChild<QTableView*>(u"SheetView"_s);
    auto* tree = window.findChild<QTreeWidget*>(u"SchemeTree"_s);
    // A part that is not found costs only the selection; the picture is still taken.
    if (view && tree) {
        // Row 4, column 1 is cell B5, the first goods description under the scheme stored above.
        view->setCurrentIndex(view->model()->index(4, 1));
        // The tree is searched by the text it shows, so the caption has to be picked in the
        // current language first.
        const QList<QTreeWidgetItem*> description = tree->findItems(
            PickLangText(TLoadScheme::caption(TLoadScheme::Description)), Qt::MatchExactly);
        if (!description.isEmpty())
            tree->setCurrentItem(description.front(), 1);
    }
    save(&window, u"import-"_s + language);
}

// The reply import manager on the received folder, a customs decision opened in its viewer.
void saveImportManager(TMainFrm& frm, const QString& language)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    QTemporaryDir folder;
    const QString file = folder.filePath(u"reply.imfx"_s);
    TZipWriter zip;
    // The chain stops at the first step that fails. Closing the archive is part of it, so written
    // is true only when the whole file was finished.
    const bool written =
        zip.create(file) &&
        zip.add(u"doclist.xml"_s, "<?xml version=\"1.0\"?><cor><Document><DocCode>61</DocCode>"
                                  "<FileName>action.xml</FileName></Document></cor>") &&
        zip.add(u"action.xml"_s,
                "<?xml version=\"1.0\"?><EdAction><ActionCode>3</ActionCode>"
                "<MessageID>20240131140509-000001</MessageID><UserName>broker</UserName>"
                "<ActionDate>20240131T141502</ActionDate><OrgCode>UA100150</OrgCode>"
                "<OrgName>Kyiv customs</OrgName></EdAction>") &&
        zip.close();
    QFile bytes(file);
    // The order matters: the file is opened only when there is a database and the archive was
    // written.
    if (!db || !written || !bytes.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no reply for the import manager\n");
        return;
    }
    TMailFileRecord record;
    record.dir = TMailFileRecord::Received;
    record.corId = 1;
    record.fileTime = QDateTime(QDate(2024, 1, 31), QTime(14, 20));
    record.fileName = u"reply.imfx"_s;
    record.description = u"noreply@customs.gov.ua"_s;
    // The record carries the archive's bytes and not its path, since the temporary folder is
    // removed when the function returns.
    record.attach = bytes.readAll();
    // Unsigned, as this reply is: the state the received folder lists.
    record.signState = TMailFileRecord::SignMissing;
    record.signInfo = u"doclist.xml, action.xml"_s;
    // Stored before the window is created and prepared, so the reply is there when the folder is
    // listed.
    StoreMailFile(*db, record);
    TfrmImportManager window(db, &frm);
    window.prepare();
    window.resize(1000, 700);
    window.show();
    // ReceivedFolder is one higher than the position among the child items, which count from 0.
    if (auto* tree = window.findChild<QTreeWidget*>(u"tlFolders"_s))
        tree->setCurrentItem(tree->topLevelItem(0)->child(TfrmImportManager::ReceivedFolder - 1));
    // Triggered after the folder has been selected, as the message to open is in that folder.
    if (auto* open = window.findChild<QAction*>(u"OpenMessageAction"_s))
        open->trigger();
    save(&window, u"importmanager-"_s + language);
}

// The reply import manager mid-way through a listing of the mailbox: its progress bar.
void saveImportProgress(TMainFrm& frm, const QString& language)
{
    // Two signals freeze the listing for the picture: the listing releases reached once it has
    // reported position 17, then waits on release until the picture is saved. Both are declared
    // before the window and so are destroyed after it, which matters because the listing uses them
    // by reference.
    QSemaphore reached;
    QSemaphore release;
    TImportMailbox mailbox;
    // Reports positions 1 to 17 of 40, stops there, and finally returns an empty list.
    mailbox.list = [&](const QStringList&, const TMailProgress& progress, QString*) {
        for (int position = 1; position <= 17; ++position)
            progress(40, position);
        reached.release();
        // Waits at most 30 seconds, longer than the 20 second deadline below, so the listing is
        // still held while the picture is due but cannot hang for good.
        release.tryAcquire(1, 30000);
        return QList<TEDSMailMessage>{};
    };
    // The other mailbox operations do nothing, so no mail is fetched or removed.
    mailbox.fetch = [](QList<TMessageFetch>&) {};
    mailbox.remove = [](const QStringList&) {};
    mailbox.notify = [](const QString&, const QString&) {};
    // Handed over before the window is created, so that this window gets the prepared mailbox.
    SetNextImportMailbox(mailbox);
    TfrmImportManager window(dmRemote().GetDatabase(CertDataAlias), &frm);
    window.prepare();
    window.resize(1000, 700);
    window.show();
    QDeadlineTimer deadline(20000);
    // Waits in steps of 10 ms and handles events in between, because a plain blocking wait would
    // stop the window from working. The deadline is shared with the loop below: both together take
    // about 20 seconds at most.
    while (!reached.tryAcquire(1, 10) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    auto* bar = window.findChild<QProgressBar*>();
    // The listing has reported 17 by now, but the bar shows it only after the event loop has run,
    // so its value is awaited as well.
    while (bar && bar->value() != 17 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    save(&window, u"importmanager-progress-"_s + language);
    // Lets the listing finish before the window is destroyed at the end of the function.
    release.release();
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application object, so the folder is removed only after that object is
    // gone.
    QTemporaryDir home;
    // Set before RunStartup, so that the program starts in the temporary folder and not in the
    // user's own.
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    // The first argument names the output folder; without one it is "screenshots" under the
    // current folder.
    outDir.setPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots"_s);
    if (!outDir.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir.path()));
        return 1;
    }
    // Reports a default printer as present, so that no warning box waits for an answer during the
    // run.
    SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
    if (!RunStartup()) {
        // A failed start is also shut down before leaving.
        ShutdownApplication();
        return 1;
    }
    TMainFrm& frm = *MainFrm();
    frm.resize(1200, 800);
    const qint64 corId = addCertificates();
    // Moves the register to the last saved sample, so the pages that follow have a filled
    // certificate to show.
    SendWindowMessage(&frm, WM_LOCATECERT, nullptr, corId);
    // Called once, outside the language loop, and its file names carry no language.
    savePrintedPages(corId);

    // Each pass writes the same set of pictures with its own suffix, uk or ru, so the second does
    // not overwrite the first.
    for (const quint16 language : {LangUkrainian, LangRussian}) {
        const QString suffix = language == LangUkrainian ? u"uk"_s : u"ru"_s;
        // Switches the language through the combo box, as a user would. The entry is found by its
        // data, so the order of the list does not matter.
        Ui(&frm).cbLanguage->setCurrentIndex(Ui(&frm).cbLanguage->findData(int(language)));
        savePages(frm, suffix);
        saveDialogs(frm, suffix);
        saveImportWindow(frm, suffix);
        saveImportManager(frm, suffix);
        saveImportProgress(frm, suffix);
        TAboutDlg about(false, &frm);
        about.show();
        save(&about, u"about-"_s + suffix);
    }
    // Ends the program while its temporary folder still exists.
    ShutdownApplication();
    return 0;
}
