// The print page as a user drives it: the list's print menu, the preview's controls, and a
// certificate printed through the system's print queue (scripts/test starts a CUPS daemon
// whose default queue writes each job as a PDF file into PLEMO_TEST_PDF_DIR).
#include "certpage/certificatestore.h"
#include "frametestenv.h"
#include "printing/pagepreview.h"
#include "printing/printerjob.h"
#include "support/buildpaths.h"
#include "widgets/showerrors.h"
#include "widgets/unavailablecommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineF>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a certificate with known words in each part, so they can be searched for in labels and in
// the printed text. Nothing is stored until addCertificate saves it.
TCertificate certificate(const QString& number, int goodsLines)
{
    TCertificate c = NewCertificateValues(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), u"EN"_s);
    c.exporter = {{u"cor_cli_name"_s, u"EXPORTERCO"_s},
                  {u"cor_cli_adr"_s, u"KYIV"_s},
                  {u"cor_cli_cnt"_s, u"UA"_s}};
    c.consignee = {{u"cor_cli_name"_s, u"CONSIGNEEGMBH"_s}, {u"cor_cli_cnt"_s, u"DE"_s}};
    c.cert.insert(u"cor_number"_s, number);
    c.cert.insert(u"cor_dest_code"_s, u"DE"_s);
    c.cert.insert(u"cor_dest_name"_s, u"GERMANY"_s);
    // Each line can be told apart by its number: i = 5 gives GOODSLINE5, the quantity 15.5, INV5
    // and the date 5 February 2026.
    for (int i = 1; i <= goodsLines; ++i)
        c.goods << QVariantList{u"GOODSLINE%1"_s.arg(i), 10.5 + i,         u"166"_s, u"KG"_s,
                                u"INV%1"_s.arg(i),       QDate(2026, 2, i)};
    return c;
}

QString pdfText(const QString& file, const QStringList& options = {})
{
    QProcess process;
    process.start(u"pdftotext"_s, options + QStringList{file, u"-"_s});
    if (!process.waitForFinished(30000))
        qWarning("pdftotext does not run (package poppler-utils)");
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct TWord
{
    QString text;
    QRectF box; // points from the page's corner
};

QList<TWord> pdfWords(const QString& file)
{
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<TWord> words;
    for (const auto& match : word.globalMatch(pdfText(file, {u"-bbox"_s})))
        words << TWord{match.captured(5),
                       QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                              QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))};
    return words;
}

constexpr int InkDpi = 600;

// The first page of a PDF in grey at 600 dpi, rendered into a file of that name in a folder.
QImage renderedPage(const QString& pdf, const QString& folder, const QString& name)
{
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-gray"_s, u"-r"_s, QString::number(InkDpi), u"-singlefile"_s,
                                  pdf, folder + u'/' + name});
    process.waitForFinished(60000);
    QImageReader reader(folder + u'/' + name + u".pgm"_s);
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    if (image.isNull())
        qWarning("%s", qPrintable(reader.errorString()));
    return image;
}

// The box (points) of the dark pixels inside an area (points) of a rendered page.
QRectF inkBox(const QImage& page, const QRectF& areaPt)
{
    const double scale = InkDpi / 72.0;
    const QRect area = QRect(int(areaPt.left() * scale), int(areaPt.top() * scale),
                             int(areaPt.width() * scale) + 1, int(areaPt.height() * scale) + 1)
                           .intersected(page.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = page.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (line[x] < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRectF(QPointF(left / scale, top / scale),
                  QPointF((right + 1) / scale, (bottom + 1) / scale));
}

// The PDF that plemoctl writes for the same certificate, from the same program folder.
QString plemoctlPdf(const QString& home, qint64 corId, const QStringList& options)
{
    const QString pdf = home + u"/plemoctl.pdf"_s;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PLEMO_HOME"_s, home);
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(BuildPaths::plemoctl),
                  QStringList{u"print"_s, QString::number(corId)} + options +
                      QStringList{u"-o"_s, pdf});
    process.waitForFinished(60000);
    if (process.exitCode() != 0)
        qWarning("plemoctl: %s", process.readAllStandardError().constData());
    return pdf;
}

} // namespace

class TestMainFrmPrinting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFrameTestHome> home;
    TMainFrm* frm = nullptr;
    qint64 lastCorId = 0;

    // Saves a certificate as the editor would and makes it the register's current one.
    void addCertificate(const QString& number, int goodsLines)
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QVERIFY(db);
        const TSaveResult saved = SaveCertificate(*db, certificate(number, goodsLines));
        QVERIFY2(saved.ok, qPrintable(saved.error));
        lastCorId = saved.corId;
        SendWindowMessage(frm, WM_LOCATECERT, nullptr, saved.corId);
        QTRY_COMPARE(Ui(frm).RegisterView->currentCorId(), saved.corId);
    }

    void chooseFromPrintMenu(const QString& name)
    {
        QAction* action = Ui(frm).btnPrintMenu->findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        // Checked separately because trigger() does nothing on a disabled action, and the wait for
        // the print page would then fail without naming the cause.
        QVERIFY2(action->isEnabled(), qPrintable(name));
        action->trigger();
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).PrintPage);
    }

    // The label shows the current page and the number of pages, as in (1/1), and changes with the
    // print mode and the page buttons.
    QString browseText() const { return Part<QLabel>(frm, u"lbBrowse"_s)->text(); }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
        QTRY_VERIFY(Ui(frm).RegisterView);
    }

    void cleanup()
    {
        // The answer set by the printing test refers to a local variable of that test, so it must
        // not stay in place after the test ends.
        SetPrinterDialogAnswer({});
        StopProgram();
        home.reset();
    }

    void printCommandsWaitForACertificate()
    {
        auto* print = Part<QToolButton>(Ui(frm).rib, u"btnPrint"_s);
        // The register is still empty here, so this is the state that the certificate added next
        // has to change.
        QTRY_VERIFY(!print->isEnabled());
        addCertificate(u"AB000001"_s, 1);
        QTRY_VERIFY(print->isEnabled());
        for (const QString& name : {u"btnPrint"_s, u"btnCertPrint"_s, u"btnPrinter"_s})
            QVERIFY2(!IsNotAvailable(Part<QToolButton>(Ui(frm).rib, name)), qPrintable(name));
    }

    void previewControls()
    {
        addCertificate(u"AB000002"_s, 3);
        chooseFromPrintMenu(u"btnPrintCert"_s);
        auto* preview = Part<TPagePreview>(frm, u"PagePreview"_s);
        QCOMPARE(browseText(), u"Гортати (1/1)"_s);
        QVERIFY(Part<QLabel>(frm, u"lbPrintCert"_s)->text().contains(u"AB000002"_s));
        // With a single page there is nothing to put beside it, so the two-page view is off;
        // statementPagesAreBrowsed checks the opposite case.
        QVERIFY(!Part<QRadioButton>(frm, u"rbTwoPages"_s)->isEnabled());

        // Fixed zoom choices set the scale; the fit choices follow the combo.
        Ui(frm).cbZoom->setCurrentIndex(6);
        // Entry 6 of the combo is actual size and entry 9 is double. Choosing either one clears
        // the fit buttons.
        QCOMPARE(preview->zoom(), 1.0);
        QVERIFY(!Part<QRadioButton>(frm, u"rbFitPage"_s)->isChecked());
        Ui(frm).cbZoom->setCurrentIndex(9);
        QCOMPARE(preview->zoom(), 2.0);
        // The link works the other way as well: the fit button moves the combo to entry 1.
        QTest::mouseClick(Part<QRadioButton>(frm, u"rbFitWidth"_s), Qt::LeftButton);
        QCOMPARE(Ui(frm).cbZoom->currentIndex(), 1);

        // The magnifier: a left click zooms in by half and makes the zoom free.
        const double before = preview->zoom();
        // The click has to land on the sheet, so the point is taken from where the sheet lies now.
        // It is worked out again for the second click, because zooming changes the sheet's
        // rectangle.
        const QPoint onPage = preview->sheetRect(1).center();
        QTest::mouseClick(preview, Qt::LeftButton, {}, onPage);
        QCOMPARE(Ui(frm).cbZoom->currentIndex(), 2);
        // A left click multiplies the zoom by 1.5 and a right click divides it by the same, so the
        // two together give the first value back. The small tolerance is for floating-point
        // rounding.
        QVERIFY(qAbs(preview->zoom() - before * 1.5) < 1e-9);
        QTest::mouseClick(preview, Qt::RightButton, {}, preview->sheetRect(1).center());
        QVERIFY(qAbs(preview->zoom() - before) < 1e-9);

        // Margins accept negative values down to -100.
        auto* left = Part<QSpinBox>(frm, u"edLeftMargin"_s);
        // A spin box pulls values outside its range back to the nearest limit, so reading -100
        // again shows that the range reaches that far.
        left->setValue(-100);
        QCOMPARE(left->value(), -100);

        // The print mode recomposes: still one page of this certificate.
        Ui(frm).rgPrintBlank->findChildren<QRadioButton*>().at(1)->click();
        // The second button, at position 1, stands for value 2: the values here run one ahead of
        // the positions.
        QCOMPARE(Ui(frm).rgPrintBlank->Value(), 2);
        QCOMPARE(browseText(), u"Гортати (1/1)"_s);
    }

    // Enter and the arrows move between the print page's controls and change nothing else:
    // the zoom, the fit and view choices, the margins and the page stay as they were.
    void keysMoveBetweenControls()
    {
        addCertificate(u"AB000006"_s, 1);
        chooseFromPrintMenu(u"btnPrintCert"_s);
        // A widget reports the focus only while its window is active, so every hasFocus check
        // below depends on this.
        QVERIFY(QTest::qWaitForWindowActive(frm));
        auto* zoom = Ui(frm).cbZoom;
        // The page hands the focus to the zoom combo whenever it is shown.
        QTRY_COMPARE(QApplication::focusWidget(), zoom);
        // A fixed zoom in the middle of the list: a Down that got through to the combo would show
        // as entry 7, and neither fit button is checked at the start.
        zoom->setCurrentIndex(6);
        auto* preview = Part<TPagePreview>(frm, u"PagePreview"_s);
        const double zoomBefore = preview->zoom();
        const auto spin = [this](const char* name) {
            return Part<QSpinBox>(frm, QString::fromLatin1(name));
        };
        const auto radio = [this](const char* name) {
            return Part<QRadioButton>(frm, QString::fromLatin1(name));
        };
        // Noted and not assumed, since the test only asks that the choice stays as it was.
        const bool handBefore = radio("rbHandCursor")->isChecked();
        // Each case names the control that has the key pressed and the one that must get the
        // focus. Ordinary radio buttons check the neighbour they move to on an arrow key; here the
        // move must leave the choice alone. The cases also cross from one kind of control to
        // another, as from the right margin back to the zoom combo.
        struct Case
        {
            QWidget* from;
            Qt::Key key;
            QWidget* to;
        } cases[] = {
            {zoom, Qt::Key_Down, radio("rbFitPage")},
            {zoom, Qt::Key_Return, radio("rbFitPage")},
            {zoom, Qt::Key_Enter, radio("rbFitPage")},
            {spin("edTopMargin"), Qt::Key_Return, spin("edBotMargin")},
            {spin("edLeftMargin"), Qt::Key_Enter, spin("edRightMargin")},
            {spin("edRightMargin"), Qt::Key_Return, zoom},
            {radio("rbFitWidth"), Qt::Key_Down, radio("rbOnePage")},
            {radio("rbOnePage"), Qt::Key_Up, radio("rbFitWidth")},
            {radio("rbHandCursor"), Qt::Key_Down, spin("edTopMargin")},
        };
        for (const Case& c : cases) {
            const QString step = c.from->objectName() + u" → "_s + c.to->objectName();
            // Every case sets its own starting point, so it does not depend on where the previous
            // one ended. The key is sent only once the focus has arrived.
            c.from->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY2(c.from->hasFocus(), qPrintable(step));
            QTest::keyClick(c.from, c.key);
            QTRY_VERIFY2(c.to->hasFocus(), qPrintable(step));
        }
        // Up in the zoom combo goes back to the control before it.
        zoom->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(zoom->hasFocus());
        QTest::keyClick(zoom, Qt::Key_Up);
        // Only the direction is tested: the focus must leave the combo and must not land on the
        // full-page button, where Down goes.
        QTRY_VERIFY(!zoom->hasFocus());
        QVERIFY(!radio("rbFitPage")->hasFocus());

        // Checked once after all the moves, so a change made by any of them shows up here.
        QCOMPARE(zoom->currentIndex(), 6);
        QCOMPARE(preview->zoom(), zoomBefore);
        QVERIFY(!radio("rbFitPage")->isChecked() && !radio("rbFitWidth")->isChecked());
        QVERIFY(radio("rbOnePage")->isChecked());
        QCOMPARE(radio("rbHandCursor")->isChecked(), handBefore);
        for (const char* name : {"edTopMargin", "edBotMargin", "edLeftMargin", "edRightMargin"})
            QCOMPARE(spin(name)->value(), 10);
        QCOMPARE(preview->pageNo(), 1);
    }

    void statementPagesAreBrowsed()
    {
        addCertificate(u"AB000003"_s, 2);
        chooseFromPrintMenu(u"btnPrintStatement"_s);
        const QString first = browseText();
        // The total is left open, as it depends on the layout: "(1/3)" would pass, while "(1/1)"
        // fails because there would be nothing to browse.
        QVERIFY2(first.startsWith(u"Гортати (1/"_s) && !first.endsWith(u"/1)"_s),
                 qPrintable(first));
        // Opening the statement from the menu also moves the print mode to its third value.
        QCOMPARE(Ui(frm).rgPrintBlank->Value(), 3);
        auto* next = Part<QToolButton>(frm, u"btnNextPage"_s);
        auto* firstPage = Part<QToolButton>(frm, u"btnFirstPage"_s);
        QVERIFY(!firstPage->isEnabled());
        // One step forward is enough to enable the way back to the first page, which is off on
        // page 1.
        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(browseText().startsWith(u"Гортати (2/"_s));
        QVERIFY(firstPage->isEnabled());
        QVERIFY(Part<QRadioButton>(frm, u"rbTwoPages"_s)->isEnabled());
    }

    // The goods warning comes once for the composition asked for, not again for each step of
    // the calibration that recomposes the same pages.
    void goodsWarningOncePerComposition()
    {
        addCertificate(u"AB000008"_s, 60);
        TMessageBoxDlg::ClearLastMessage();
        TMessageBoxDlg::SetNextAnswer(IDOK);
        chooseFromPrintMenu(u"btnPrintCert"_s);
        QVERIFY2(TMessageBoxDlg::LastMessage().contains(u"Сумарна висота"_s),
                 qPrintable(TMessageBoxDlg::LastMessage()));
        TMessageBoxDlg::ClearLastMessage();
        TMessageBoxDlg::SetNextAnswer(IDOK); // should a warning come, it must not wait
        auto* offset = Part<QDoubleSpinBox>(frm, u"edOffsetX"_s);
        offset->setFocus();
        QTest::keyClick(offset, Qt::Key_Up);
        QTest::keyClick(offset, Qt::Key_Up);
        QCOMPARE(offset->value(), 1.0);
        QCOMPARE(TMessageBoxDlg::LastMessage(), QString());
        TMessageBoxDlg::SetNextAnswer({});
    }

    // The statement by country from the register grid's context menu, and the view choices
    // named in words.
    void statementFromTheGridMenu()
    {
        addCertificate(u"AB000009"_s, 1);
        auto* menu = Ui(frm).RegisterView->GridPopupMenu;
        QAction* statement = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == u"btnPrintStatement"_s)
                statement = action;
        QVERIFY(statement);
        QCOMPARE(statement->text(), u"Заява на видачу сертифіката (по країні)"_s);
        statement->trigger();
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).PrintPage);
        QVERIFY2(browseText().startsWith(u"Гортати (1/"_s) && !browseText().endsWith(u"/1)"_s),
                 qPrintable(browseText()));
        QCOMPARE(Part<QRadioButton>(frm, u"rbOnePage"_s)->text(), u"Одна сторінка"_s);
        QCOMPARE(Part<QRadioButton>(frm, u"rbTwoPages"_s)->text(), u"Дві сторінки"_s);
    }

    // A statement whose text cannot be composed shows its first page and says what is missing.
    void statementWithoutItsTextSaysSo()
    {
        addCertificate(u"AB000011"_s, 1);
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QVERIFY(db->exec(u"UPDATE cert_types SET statement_eu = NULL"_s));
        chooseFromPrintMenu(u"btnPrintStatement"_s);
        QCOMPARE(browseText(), u"Гортати (1/1)"_s);
        const QString said = Part<QLabel>(frm, u"lbPrintCert"_s)->text();
        QVERIFY2(said.contains(u"Не всі сторінки складено"_s) && said.contains(u"statement_eu"_s),
                 qPrintable(said));
    }

    // Data the calibration pushes off the paper are named before anything is printed, and
    // No prints nothing.
    void valuesOffThePaperAreNamedFirst()
    {
        addCertificate(u"AB000012"_s, 1);
        chooseFromPrintMenu(u"btnPrintCert"_s);
        auto* offset = Part<QDoubleSpinBox>(frm, u"edOffsetX"_s);
        QVERIFY(offset->isEnabled());
        offset->setValue(-20); // the exporter's box starts 12 mm from the edge
        int dialogs = 0;
        // The same printer: its calibration stays.
        SetPrinterDialogAnswer([&dialogs](TPrinterDialogKind kind, QPrinter&, int pages) {
            ++dialogs;
            return TPrintChoice{kind == TPrinterDialogKind::Print, 1, pages};
        });
        TMessageBoxDlg::ClearLastMessage();
        TMessageBoxDlg::SetNextAnswer(IDNO);
        ClickRibbonButton(frm, u"btnCertPrint"_s);
        QCOMPARE(dialogs, 1);
        const QString asked = TMessageBoxDlg::LastMessage();
        QVERIFY2(asked.contains(u"EXPORTERCO"_s) && asked.contains(u"Друкувати?"_s),
                 qPrintable(asked));
        QVERIFY(!asked.contains(u"GERMANY"_s));
        offset->setValue(0);
    }

    // A job the printer does not take is reported as failed, never as printed.
    void failedJobIsReported()
    {
        addCertificate(u"AB000010"_s, 1);
        chooseFromPrintMenu(u"btnPrintCert"_s);
        SetPrinterDialogAnswer([](TPrinterDialogKind kind, QPrinter& printer, int pages) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(u"/nonexistent-folder/job.pdf"_s);
            return TPrintChoice{kind == TPrinterDialogKind::Print, 1, pages};
        });
        TMessageBoxDlg::ClearLastMessage();
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnCertPrint"_s);
        QVERIFY2(TMessageBoxDlg::LastMessage().startsWith(u"Не вдалося надрукувати"_s),
                 qPrintable(TMessageBoxDlg::LastMessage()));
    }

    // Saving goods that box 8 cannot hold warns at once, naming the first line left out.
    void saveWarnsWhenGoodsDoNotFit()
    {
        // Sixty lines are far more than the box takes, so some must be left out.
        addCertificate(u"AB000004"_s, 60);
        ClickRibbonButton(frm, u"btnEditCert"_s);
        QTRY_COMPARE(frm->WndState, wsEdit);
        QWidget* number = Ui(frm).CertPage->editor(u"ed_cor_number");
        QVERIFY(number);
        number->setFocus();
        // Typing changes the certificate, so that Save has something to store.
        QTest::keyClicks(number, u"5"_s);
        TfrmShowErrors::SetNextAnswer(true); // the test certificate leaves fields empty
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnSave"_s);
        // The warning comes up while the save runs, so it is already there when the click returns.
        const QString warning = TMessageBoxDlg::LastMessage();
        // The brackets capture the line number: "рядок 23 і наступні" would give 23.
        const QRegularExpression line(u"рядок (\\d+) і наступні"_s);
        const auto match = line.match(warning);
        QVERIFY2(match.hasMatch(), qPrintable(warning));
        const int first = match.captured(1).toInt();
        // The exact line depends on the layout, so only the limits are fixed: above 1 means that
        // at least one line fitted, below 60 that more than the last was left out.
        QVERIFY2(first > 1 && first < 60, qPrintable(warning));
    }

    // The whole way to paper: the ribbon's Print, the dialog accepted, the system's queue,
    // with the page's default margins of 10 mm. Every word lands where plemoctl puts it.
    void certificatePrintsThroughThePrintQueue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("data on the blank") << 3;
        QTest::newRow("data only") << 1;
        QTest::newRow("blank only") << 2;
    }

    void certificatePrintsThroughThePrintQueue()
    {
        QFETCH(int, mode);
        const QString pdfDir = qEnvironmentVariable("PLEMO_TEST_PDF_DIR");
        QVERIFY2(!pdfDir.isEmpty() && !QPrinterInfo::defaultPrinter().isNull(),
                 "needs the print server of scripts/test (CUPS with a CUPS-PDF default queue, "
                 "PLEMO_TEST_PDF_DIR)");
        const QStringList before = QDir(pdfDir).entryList({u"*.pdf"_s}, QDir::Files);
        addCertificate(u"AB777001"_s, 5);
        chooseFromPrintMenu(u"btnPrintCert"_s);
        if (mode != 3)
            Ui(frm).rgPrintBlank->findChildren<QRadioButton*>().at(mode - 1)->click();
        QCOMPARE(Ui(frm).rgPrintBlank->Value(), mode);
        QCOMPARE(Part<QSpinBox>(frm, u"edLeftMargin"_s)->value(), 10);
        int dialogs = 0;
        SetPrinterDialogAnswer([&dialogs](TPrinterDialogKind kind, QPrinter&, int pages) {
            ++dialogs;
            return TPrintChoice{kind == TPrinterDialogKind::Print, 1, pages};
        });
        ClickRibbonButton(frm, u"btnCertPrint"_s);
        QCOMPARE(dialogs, 1);

        QString printed;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& name : QDir(pdfDir).entryList({u"*.pdf"_s}, QDir::Files)) {
                    if (!before.contains(name))
                        printed = QDir(pdfDir).filePath(name);
                }
                return !printed.isEmpty() &&
                       pdfText(printed).contains(u"AB777001"_s) == (mode != 2);
            }(),
            20000);
        // A job still being written is complete once its words stop changing.
        QTRY_VERIFY_WITH_TIMEOUT(!pdfWords(printed).isEmpty(), 20000);
        const QList<TWord> window = pdfWords(printed);
        const QList<TWord> cli =
            pdfWords(plemoctlPdf(home->path(), lastCorId, {u"--mode"_s, QString::number(mode)}));
        QVERIFY(cli.size() > 10);
        QCOMPARE(window.size(), cli.size());
        // Word boxes carry each PDF's font metrics, which the queue's converter rewrites; the
        // ink of the words, rendered from both files, is compared instead.
        const QImage windowInk = renderedPage(printed, home->path(), u"window"_s);
        const QImage cliInk =
            renderedPage(home->path() + u"/plemoctl.pdf"_s, home->path(), u"cli"_s);
        QVERIFY(!windowInk.isNull() && windowInk.size() == cliInk.size());
        for (const TWord& word : cli) {
            // The same word nearest to it: the two files may list the words in another order.
            const TWord* twin = nullptr;
            for (const TWord& candidate : window) {
                const auto distance = [&word](const TWord& w) {
                    return QLineF(w.box.center(), word.box.center()).length();
                };
                if (candidate.text == word.text && (!twin || distance(candidate) < distance(*twin)))
                    twin = &candidate;
            }
            QVERIFY2(twin, qPrintable(word.text));
            const QRectF around = twin->box.united(word.box).adjusted(-0.5, -0.5, 0.5, 0.5);
            const QRectF a = inkBox(windowInk, around);
            const QRectF b = inkBox(cliInk, around);
            const auto corners = [](const QRectF& box) {
                return u"%1,%2-%3,%4"_s.arg(box.left())
                    .arg(box.top())
                    .arg(box.right())
                    .arg(box.bottom());
            };
            const QString where = u"%1 at %2 (window %3)"_s.arg(word.text, corners(b), corners(a));
            QVERIFY2(!b.isEmpty(), qPrintable(where));
            QVERIFY2(qAbs(a.left() - b.left()) <= 0.3 && qAbs(a.top() - b.top()) <= 0.3 &&
                         qAbs(a.right() - b.right()) <= 0.3 && qAbs(a.bottom() - b.bottom()) <= 0.3,
                     qPrintable(where));
        }
        const QStringList words = [&] {
            QStringList texts;
            for (const TWord& w : window)
                texts << w.text;
            return texts;
        }();
        for (const QString& value : {u"EXPORTERCO"_s, u"CONSIGNEEGMBH"_s, u"GERMANY"_s,
                                     u"GOODSLINE1"_s, u"GOODSLINE3"_s, u"INV4"_s})
            QVERIFY2(words.contains(value) == (mode != 2), qPrintable(value));
    }
};

QTEST_MAIN(TestMainFrmPrinting)
#include "tst_mainfrm_printing.moc"
