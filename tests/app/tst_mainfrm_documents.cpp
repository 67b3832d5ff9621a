#include "frametestenv.h"
#include "packages/frmcertdocuments.h"
#include "storage/dbdatabase.h"
#include "widgets/filechoice.h"
#include "widgets/showerrors.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

// The attached-documents window opened from the editor: a scan added from a file is stored
// with the certificate.
class TestMainFrmDocuments : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFrameTestHome> home;
    TMainFrm* frm = nullptr;

    qint64 count(const QString& sql)
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        return db ? db->selectValue(sql, {}).value_or(QVariant(-1)).toLongLong() : -1;
    }

    QString scanFile(const QString& name)
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = home->path() + u"/"_s + name;
        return image.save(path) ? path : QString();
    }

    // Presses a command of the window's bar.
    static void press(TfrmCertDocuments* window, QAction* action)
    {
        auto* bar = Part<QToolBar>(window, u"DocsToolbar"_s);
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }

    TfrmCertDocuments* openFromRibbon()
    {
        ClickRibbonButton(frm, u"btnAddImages"_s);
        return frm->findChild<TfrmCertDocuments*>();
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
    }

    void cleanup()
    {
        SetNextFileChoice(std::nullopt);
        TfrmShowErrors::SetNextAnswer(std::nullopt);
        StopProgram();
        home.reset();
    }

    void scanAddedFromAFileIsStoredWithTheCertificate()
    {
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        QCOMPARE(frm->WndState, wsNew);
        const QString scan = scanFile(u"invoice.png"_s);
        QVERIFY(!scan.isEmpty());

        TfrmCertDocuments* window = openFromRibbon();
        QVERIFY(window);
        press(window, window->btnNew);
        QTreeWidgetItem* row = window->Grid->currentItem();
        QVERIFY(row);
        row->setText(0, u"380"_s);
        row->setText(1, u"INV 5"_s);
        row->setText(2, u"03.02.2024"_s);
        SetNextFileChoice(QStringList{scan});
        press(window, window->btnAddImage);
        QCOMPARE(row->childCount(), 1);
        QCOMPARE(row->child(0)->text(3), scan);

        // The description goes into the documents field of the certificate.
        press(window, window->btnDescription);
        auto* docs = qobject_cast<QPlainTextEdit*>(Ui(frm).CertPage->editor(u"ed_order_docs"));
        QVERIFY(docs);
        QCOMPARE(docs->toPlainText(), u"1. INV 5 від 03.02.2024 p."_s);

        window->close();
        QTRY_VERIFY(!frm->findChild<TfrmCertDocuments*>());
        QTRY_VERIFY(frm->CertificateChanged());
        TfrmShowErrors::SetNextAnswer(true); // save although boxes are still empty
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnSave"_s), Qt::LeftButton);
        QVERIFY(!frm->CertificateChanged());

        const qint64 corId = Ui(frm).CertPage->corId();
        QVERIFY(corId > 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE cor_id = %1 AND doc_num = 'INV 5' "
                       u"AND doc_code = '380'"_s.arg(corId)),
                 1);
        QCOMPARE(count(u"SELECT filesize FROM cert_img WHERE cor_id = %1"_s.arg(corId)),
                 QFileInfo(scan).size());

        // Opened again, the window shows the stored document; removing the scan deletes its row.
        window = openFromRibbon();
        QVERIFY(window);
        QCOMPARE(window->Grid->topLevelItemCount(), 1);
        QTreeWidgetItem* stored = window->Grid->topLevelItem(0);
        QCOMPARE(stored->child(0)->text(3), scan);
        window->Grid->setCurrentItem(stored->child(0));
        press(window, window->btnDeleteImage);
        window->close();
        QTRY_VERIFY(frm->CertificateChanged());
        TfrmShowErrors::SetNextAnswer(true);
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnSave"_s), Qt::LeftButton);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_img WHERE cor_id = %1"_s.arg(corId)), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM cert_docs WHERE cor_id = %1"_s.arg(corId)), 1);
    }

    void smallButtonOnThePageOpensTheSameWindow()
    {
        QTest::mouseClick(Part<QToolButton>(Ui(frm).rib, u"btnNewCert"_s), Qt::LeftButton);
        auto* small = Part<QToolButton>(Ui(frm).CertPage, u"btnSmallAddImages"_s);
        Ui(frm).CertPage->PageScroll->ensureWidgetVisible(small);
        QTest::mouseClick(small, Qt::LeftButton);
        QTRY_VERIFY(frm->findChild<TfrmCertDocuments*>());
        QCOMPARE(frm->findChildren<TfrmCertDocuments*>().size(), 1);
        ClickRibbonButton(frm, u"btnAddImages"_s);
        QCOMPARE(frm->findChildren<TfrmCertDocuments*>().size(), 1);
    }
};

QTEST_MAIN(TestMainFrmDocuments)
#include "tst_mainfrm_documents.moc"
