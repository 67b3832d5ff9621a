/*
 * Drives the export and import of .imfx packages through a running main window and checks the
 * results in the written file, the rows of the cert table and the text of the last message box.
 * Each test runs in a freshly started program, so certificates from one test do not reach the
 * next. Most dialogs get their answers in advance: the test sets the next answer or file choice
 * and then clicks, because the click itself runs the command with its dialogs. Where the text or
 * button of an open box matters, a handler registered beforehand works on the live dialog instead.
 */
#include "packages/imfxexport.h"
#include "packages/imfxzip.h"
#include "programfixture.h"
#include "settings/commonsettings.h"
#include "support/modalhelper.h"
#include "widgets/messageboxdlg.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

// The register's package commands in the running program: export writes the file the user
// chose, import adds its certificates to the register.
class TestMainFrmPackages : public QObject
{
    Q_OBJECT

private:
    // Started in init() and stopped in cleanup(), so this one member serves a new program run for
    // every test.
    TStartedProgram program;
    // Taken again from the fixture after each start; a pointer from an earlier run must not be
    // kept.
    TMainFrm* frm = nullptr;

    // Returns the single number a query yields, which the tests use for row counts and also to
    // fetch one cor_id.
    static qint64 count(const QString& sql) { return TStartedProgram::count(sql); }

    // Only builds the path; init() creates the out folder. The path uses forward slashes, so
    // comparisons with message texts convert it with QDir::toNativeSeparators().
    QString packagePath(const QString& name) const { return program.path() + u"/out/"_s + name; }

    // Export from the list: the stored certificate has gaps, the user goes on.
    void exportFromList(const QString& path)
    {
        // All three answers must be ready before the click: accept the list of gaps, choose the
        // file, close the final message.
        TfrmShowErrors::SetNextAnswer(true);
        SetNextFileChoice(QStringList{path});
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnIMFX"_s);
    }

    void importFile(const QString& path)
    {
        // Import shows no list of gaps, so a file and one OK are enough. The same two answers
        // serve a successful import and a refused one, since both end in a message box.
        SetNextFileChoice(QStringList{path});
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnImportIMFX"_s);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(program.start());
        frm = program.frm;
        QVERIFY(QDir().mkpath(program.path() + u"/out"_s));
        QVERIFY(Ui(frm).RegisterView && Ui(frm).CertPage);
    }

    void cleanup() { program.stop(); }

    void exportIsDisabledOnAnEmptyRegister()
    {
        // Two ribbon buttons share this object name, so both are collected and must change state
        // together.
        const QList<QToolButton*> buttons = Ui(frm).rib->findChildren<QToolButton*>(u"btnIMFX"_s);
        QCOMPARE(buttons.size(), 2);
        for (QToolButton* button : buttons)
            QVERIFY(!button->isEnabled());
        // Import has to work on an empty register, because it can itself supply the first
        // certificate.
        QVERIFY(Part<QToolButton>(Ui(frm).rib, u"btnImportIMFX"_s)->isEnabled());
        QVERIFY(AddCertificate(frm, 7));
        for (QToolButton* button : buttons)
            QVERIFY(button->isEnabled());
    }

    void exportWritesTheChosenFileAndImportAddsItBack()
    {
        QVERIFY(AddCertificate(frm, 15));
        const QString path = packagePath(u"copy.imfx"_s);
        exportFromList(path);
        QVERIFY(QFileInfo(path).size() > 0);
        // LastFileChoice() tells what the dialog offered, not what was picked: the proposed name
        // is built for certificate 15, while the file written is copy.imfx.
        QCOMPARE(LastFileChoice().fileName, ProposedPackageName(15));
        QCOMPARE(LastFileChoice().defaultSuffix, u"imfx"_s);
        QCOMPARE(LastFileChoice().filter, u"Електронні копії (*.imfx);;Всі файли (*.*)"_s);
        QCOMPARE(TMessageBoxDlg::LastMessage(),
                 u"Електронну копію сертифіката збережено у файлі\r\n"_s +
                     QDir::toNativeSeparators(path));
        QCOMPARE(ImfxFilesDir(), QDir::toNativeSeparators(program.path() + u"/out"_s));

        // The next dialog starts where the last file went.
        importFile(path);
        QCOMPARE(LastFileChoice().folder, ImfxFilesDir());
        QCOMPARE(TMessageBoxDlg::LastMessage(), u"Дані з файлу "_s +
                                                    QDir::toNativeSeparators(path) +
                                                    u"\r\nвнесені до бази даних сертифікатів"_s);
        // Import adds a row under a new id instead of replacing certificate 15, hence two rows,
        // and the one whose id is not 15 is the import.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 2);
        // The register moves to the imported certificate and counts it.
        const qint64 imported = count(u"SELECT cor_id FROM cert WHERE cor_id <> 15"_s);
        QTRY_COMPARE(Ui(frm).RegisterView->currentCorId(), imported);
        QCOMPARE(frm->StatusText(1), u"рядків: 2"_s);
    }

    // A package opened from the file manager: the question first; No adds nothing, Yes
    // imports it and the register moves to it.
    void openedPackageIsImportedAfterTheQuestion()
    {
        QVERIFY(AddCertificate(frm, 19));
        const QString path = packagePath(u"opened.imfx"_s);
        exportFromList(path);
        const QString question = u"Внести дані з файлу "_s + QDir::toNativeSeparators(path) +
                                 u" до бази даних сертифікатів?"_s;
        // Builds a handler that clicks the visible button with the given caption, whichever of the
        // three it is. The caption is captured by value because the handler runs after press() has
        // returned.
        const auto press = [](const QString& button) {
            return [button](TMessageBoxDlg* dialog) {
                for (QPushButton* b : {dialog->btn1, dialog->btn2, dialog->btn3})
                    if (b->isVisible() && b->text() == button)
                        QTest::mouseClick(b, Qt::LeftButton);
            };
        };
        QString asked;
        // Registered before OpenPackageFile(), as the box is modal and has to be answered while
        // that call is running. The question is copied out so that it can be compared after the
        // box has closed.
        WhenModalShown<TMessageBoxDlg>([&](TMessageBoxDlg* dialog) {
            asked = dialog->MessageLabel->text();
            press(u"Ні"_s)(dialog);
        });
        frm->OpenPackageFile(path);
        QCOMPARE(asked, question);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 1);

        // Yes leads to a second box that reports the import. Its handler is registered inside the
        // first one, before the click on "Так", so that it is waiting when that box opens.
        WhenModalShown<TMessageBoxDlg>([&](TMessageBoxDlg* dialog) {
            WhenModalShown<TMessageBoxDlg>(press(u"OK"_s));
            press(u"Так"_s)(dialog);
        });
        frm->OpenPackageFile(path);
        QTRY_COMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 2);
        const qint64 imported = count(u"SELECT cor_id FROM cert WHERE cor_id <> 19"_s);
        QTRY_COMPARE(Ui(frm).RegisterView->currentCorId(), imported);

        // In the editor the file is refused, and the certificate being edited stays.
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnEditCert"_s), Qt::LeftButton);
        QCOMPARE(frm->WndState, wsEdit);
        // One OK is enough here, as the refusal replaces the question. The message beginning with
        // "Файл " tells it apart from the question, which begins with "Внести".
        TMessageBoxDlg::SetNextAnswer(IDOK);
        frm->OpenPackageFile(path);
        QVERIFY(TMessageBoxDlg::LastMessage().startsWith(u"Файл "_s));
        QCOMPARE(frm->WndState, wsEdit);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 2);
    }

    void exportStopsWhenTheGapsAreNotAccepted()
    {
        QVERIFY(AddCertificate(frm, 16));
        const QString path = packagePath(u"no.imfx"_s);
        TfrmShowErrors::SetNextAnswer(false);
        SetNextFileChoice(QStringList{path});
        ClickRibbonButton(frm, u"btnIMFX"_s);
        QVERIFY(!QFileInfo::exists(path));
        // Withdraws the file choice that the stopped export should not have used, so it cannot
        // answer a later dialog. An empty list, as used below, means something else: a dialog that
        // was cancelled.
        SetNextFileChoice(std::nullopt);

        // A cancelled dialog writes nothing either.
        TfrmShowErrors::SetNextAnswer(true);
        SetNextFileChoice(QStringList{});
        ClickRibbonButton(frm, u"btnIMFX"_s);
        // Looks at the whole folder, so a file written under another name, such as the proposed
        // one, would be noticed too.
        QVERIFY(QDir(program.path() + u"/out"_s).isEmpty());
    }

    void exportFromTheEditorSavesTheChangesFirst()
    {
        QVERIFY(AddCertificate(frm, 17));
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnEditCert"_s), Qt::LeftButton);
        QCOMPARE(frm->WndState, wsEdit);
        auto* docs = qobject_cast<QPlainTextEdit*>(Ui(frm).CertPage->editor(u"ed_order_docs"));
        QVERIFY(docs);
        docs->setFocus();
        QTest::keyClicks(docs, u"invoice 5"_s);
        // Confirms that the typing counted as a change; only then does the opposite check after
        // the export show that the export saved it.
        QVERIFY(frm->CertificateChanged());

        const QString path = packagePath(u"edited.imfx"_s);
        TfrmShowErrors::SetNextAnswer(true); // save with the gaps
        SetNextFileChoice(QStringList{path});
        TMessageBoxDlg::SetNextAnswer(IDOK);
        ClickRibbonButton(frm, u"btnIMFX"_s);
        QVERIFY(!frm->CertificateChanged());
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert WHERE order_docs = 'invoice 5'"_s), 1);
        QVERIFY(QFileInfo(path).size() > 0);

        // Imported back, the saved text comes along.
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnBack"_s), Qt::LeftButton);
        importFile(path);
        // The original and its imported copy both carry the typed text, which shows that the
        // package was made from the saved changes.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert WHERE order_docs = 'invoice 5'"_s), 2);
    }

    void badPackageIsRefusedAndChangesNothing()
    {
        // The stored certificate gives the final count a meaning: one row means that nothing was
        // added and nothing lost.
        QVERIFY(AddCertificate(frm, 18));
        const QString path = packagePath(u"bad.imfx"_s);
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a package at all");
        // Closed before the import so that the content is on disk when the program opens the file.
        bad.close();
        importFile(path);
        QCOMPARE(TMessageBoxDlg::LastMessage(),
                 u"Файл "_s + QDir::toNativeSeparators(path) +
                     u"\r\nне містить електронних копій сертифікатів."_s);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 1);
    }

    // A package whose attached page cannot be read is refused, and the box says which page.
    void refusedPackageNamesThePage()
    {
        const QString path = packagePath(u"unreadable.imfx"_s);
        // The archive itself is well formed. In doclist.xml, document 1 points to cert1.xml and
        // document 2, with ParentID 1, to doc1.xml, so the refusal concerns the attached page and
        // not the container.
        TZipWriter zip;
        QVERIFY(zip.create(path));
        QVERIFY(zip.add(u"cert1.xml"_s,
                        "<?xml version=\"1.0\"?><cor><cor_place>Kyiv</cor_place></cor>"));
        QVERIFY(
            zip.add(u"doc1.xml"_s,
                    "<?xml version=\"1.0\"?><img><doc_num>N1</doc_num><img_page><page_file_name>"
                    "scan.bmp</page_file_name><page_zip_status>1</page_zip_status><page_image>"
                    "bm90IGEgemlw</page_image></img_page></img>"));
        QVERIFY(zip.add(u"doclist.xml"_s,
                        "<?xml version=\"1.0\"?><cor><Document><ID>1</ID><DocCode>86</DocCode>"
                        "<FileName>cert1.xml</FileName></Document><Document><ID>2</ID><ParentID>1"
                        "</ParentID><DocCode>43</DocCode><FileName>doc1.xml</FileName></Document>"
                        "</cor>"));
        QVERIFY(zip.close());
        importFile(path);
        const QString text = TMessageBoxDlg::LastMessage();
        // Only the beginning is compared: entry, page number and page file name are fixed, while
        // the reason that follows is left open.
        QVERIFY2(text.startsWith(u"Дані з файлу "_s + QDir::toNativeSeparators(path) +
                                 u"\r\nне внесені до бази даних сертифікатів:\r\ndoc1.xml: "
                                 u"сторінка 1 (scan.bmp): "_s),
                 qPrintable(text));
        // The register was empty, so zero rows show that the certificate in cert1.xml was not kept
        // without its attachment.
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert"_s), 0);
    }
};

QTEST_MAIN(TestMainFrmPackages)
#include "tst_mainfrm_packages.moc"
