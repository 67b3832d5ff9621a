// plemo-screenshots: renders the main window on each page in both languages and the
// program's dialogs (among them the rich-text window with a starter document) to PNG
// files, offscreen, in a fresh program folder.
#include "app/aboutdlg.h"
#include "app/frametestenv.h"
#include "app/mainfrm.h"
#include "app/startup.h"
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "base/xmlinifile.h"
#include "certpage/certificate.h"
#include "certpage/certificatestore.h"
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

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QDir outDir;

void save(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    const QString file = outDir.filePath(name + u".png"_s);
    if (!widget->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// A few certificates as a broker's register holds them.
void addCertificates()
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    struct Sample
    {
        const char16_t* number;
        const char16_t* exporterCode;
        const char16_t* exporter;
        const char16_t* consignee;
        const char16_t* country;
        const char16_t* countryName;
        int daysAgo;
    };
    const Sample samples[] = {
        {u"AA 000101", u"14360570", u"PJSC \"Dnipro Steel Works\"", u"Stahlhandel Nord GmbH", u"DE",
         u"GERMANY", 6},
        {u"AA 000102", u"30991664", u"LLC \"Podillia Grain\"", u"Agro Polska Sp. z o.o.", u"PL",
         u"POLAND", 3},
        {u"AA 000103", u"14360570", u"PJSC \"Dnipro Steel Works\"", u"Metal Trade Italia S.r.l.",
         u"IT", u"ITALY", 0},
    };
    for (const Sample& sample : samples) {
        TCertificate c = NewCertificateValues(
            QDateTime(QDate::currentDate().addDays(-sample.daysAgo), QTime(9, 30)), u"EN"_s);
        c.exporter = {{u"cor_cli_code"_s, QString::fromUtf16(sample.exporterCode)},
                      {u"cor_cli_name"_s, QString::fromUtf16(sample.exporter)},
                      {u"cor_cli_adr"_s, u"49000, Ukraine, Dnipro, Naberezhna str. 12"_s},
                      {u"cor_cli_cnt"_s, u"UA"_s},
                      {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
        c.consignee = {{u"cor_cli_name"_s, QString::fromUtf16(sample.consignee)},
                       {u"cor_cli_adr"_s, u"Industriestrasse 5"_s},
                       {u"cor_cli_cnt"_s, QString::fromUtf16(sample.country)},
                       {u"cor_cli_cnt_name"_s, QString::fromUtf16(sample.countryName)}};
        c.cert.insert(u"cor_number"_s, QString::fromUtf16(sample.number));
        c.cert.insert(u"cor_dest_code"_s, QString::fromUtf16(sample.country));
        c.cert.insert(u"cor_dest_name"_s, QString::fromUtf16(sample.countryName));
        c.cert.insert(u"cor_transport"_s, u"By truck AA1234BB / AA5678BB"_s);
        c.goods = {{u"Hot-rolled steel sheets, 10 bundles"_s, 24500.0, u"KGM"_s, u"kg"_s,
                    u"INV-2026-114"_s, QDate::currentDate().addDays(-sample.daysAgo)},
                   {u"Steel pipes, seamless, 4 packages"_s, 8300.0, u"KGM"_s, u"kg"_s,
                    u"INV-2026-114"_s, QDate::currentDate().addDays(-sample.daysAgo)}};
        SaveCertificate(*db, c);
    }
}

void savePages(TMainFrm& frm, const QString& language)
{
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribList);
    save(&frm, u"main-list-"_s + language);
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribEdit);
    save(&frm, u"main-edit-"_s + language);
    Ui(&frm).ZoomBar->setValue(100); // 150 %
    save(&frm, u"main-edit-150-"_s + language);
    Ui(&frm).ZoomBar->setValue(50);
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribPrint);
    save(&frm, u"main-print-"_s + language);
    frm.btnSettingsClick();
    save(&frm, u"main-settings-"_s + language);
    Ui(&frm).rib->SetActiveTab(Ui(&frm).ribList);
}

void saveDialogs(TMainFrm& frm, const QString& language)
{
    TMessageBoxDlg message(&frm);
    message.Prepare(PickLangText(u"Есть несохраненные данные !|Є незбережені дані !"),
                    u"Предупреждение|Попередження"_s, 0, true, MB_YESNOCANCEL | MB_ICONQUESTION);
    message.show();
    save(&message, u"message-"_s + language);

    TfrmShowErrors errors(&frm, u"Сохранить?|Зберегти?"_s,
                          {{PickLangText(u"Графа 1: Название|Графа 1: Назва"), nullptr},
                           {PickLangText(u"Графа 4: Код страны|Графа 4: Код країни"), nullptr},
                           {PickLangText(u"Дата заявки|Дата заявки"), nullptr}},
                          &frm);
    errors.show();
    save(&errors, u"errors-"_s + language);

    // The rich-text window with the starter cover letter of a new database.
    QFile letter(u":/data/doc_mask_cover_letter.xml"_s);
    QBuffer stream;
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
    if (folder.isEmpty()) {
        std::fprintf(stderr, "no workbook for the import window: %s\n", qPrintable(error));
        return;
    }
    TLoadScheme scheme;
    scheme.item(TLoadScheme::StartRow).setRow(4);
    scheme.item(TLoadScheme::EndRow).setRow(23);
    scheme.item(TLoadScheme::Description).setColumn(1);
    scheme.item(TLoadScheme::GrossWeight).setColumn(2);
    scheme.item(TLoadScheme::UnitName).setColumn(3);
    for (const auto& [item, row] :
         {std::pair{TLoadScheme::InvoiceNumber, 0}, std::pair{TLoadScheme::InvoiceDate, 1}}) {
        scheme.item(item).setRow(row);
        scheme.item(item).setColumn(1);
    }
    {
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
    if (view && tree) {
        view->setCurrentIndex(view->model()->index(4, 1));
        const QList<QTreeWidgetItem*> description = tree->findItems(
            PickLangText(TLoadScheme::caption(TLoadScheme::Description)), Qt::MatchExactly);
        if (!description.isEmpty())
            tree->setCurrentItem(description.front(), 1);
    }
    save(&window, u"import-"_s + language);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    outDir.setPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots"_s);
    if (!outDir.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir.path()));
        return 1;
    }
    SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });
    if (!RunStartup()) {
        ShutdownApplication();
        return 1;
    }
    TMainFrm& frm = *MainFrm();
    frm.resize(1200, 800);
    addCertificates();
    SendWindowMessage(&frm, WM_LOCATECERT, nullptr, 3);

    for (const quint16 language : {LangUkrainian, LangRussian}) {
        const QString suffix = language == LangUkrainian ? u"uk"_s : u"ru"_s;
        Ui(&frm).cbLanguage->setCurrentIndex(Ui(&frm).cbLanguage->findData(int(language)));
        savePages(frm, suffix);
        saveDialogs(frm, suffix);
        saveImportWindow(frm, suffix);
        TAboutDlg about(false, &frm);
        about.show();
        save(&about, u"about-"_s + suffix);
    }
    ShutdownApplication();
    return 0;
}
