// Switching the ribbon tabs: the pages, the window's mode, the refusals and the questions.
#include "settings/mailparams.h"
#include "widgets/showerrors.h"
#include "app/settingspage.h"
#include "base/windowmessages.h"
#include "frametestenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(TDefaultPrinterState)

namespace {

const QString SaveQuestionUk = u"Є незбережені дані !\r\n  Зберегти зміни ?"_s;
const QString SaveQuestionRu = u"Есть несохраненные данные !\r\n  Сохранить изменения ?"_s;

void clickButton(TMainFrm* frm, const QString& name)
{
    auto* button = frm->findChild<QToolButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestMainFrmTabs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFrameTestHome> home;
    TMainFrm* frm = nullptr;

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
    }

    void cleanup()
    {
        StopProgram();
        home.reset();
    }

    void printTabNeedsADefaultPrinter_data()
    {
        QTest::addColumn<TDefaultPrinterState>("state");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no default")
            << TDefaultPrinterState::NotSet << u"Не встановлений принтер за-замовчанням"_s;
        QTest::newRow("query failed") << TDefaultPrinterState::QueryFailed
                                      << u"Помилка отримання інформації про встановлені принтери"_s;
    }

    void printTabNeedsADefaultPrinter()
    {
        QFETCH(TDefaultPrinterState, state);
        QFETCH(QString, warning);
        QVERIFY(AddCertificate(frm, 1));
        SetDefaultPrinterProbe([state] { return state; });
        // Refused, with the warning, on every try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TMessageBoxDlg::SetNextAnswer(IDOK);
            ClickTab(frm, frm->ribPrint);
            QCOMPARE(TMessageBoxDlg::LastMessage(), warning);
            QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
            QCOMPARE(frm->WndState, wsList);
            QCOMPARE(frm->pages->currentWidget(), frm->ListPage);
        }
    }

    void printTabNeedsACertificate()
    {
        ClickTab(frm, frm->ribPrint);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
        QCOMPARE(frm->WndState, wsList);
        ClickTab(frm, frm->ribEdit);
        QCOMPARE(frm->WndState, wsNew);
        ClickTab(frm, frm->ribPrint);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribEdit);
        QCOMPARE(frm->WndState, wsNew);
    }

    void tabsDriveTheModeAndThePage()
    {
        QVERIFY(AddCertificate(frm, 5));
        struct TStep
        {
            TRibbonTab* tab;
            TWndState state;
            QWidget* page;
            QString mode;
        };
        const TStep steps[] = {
            {frm->ribEdit, wsEdit, frm->EditPage, u"Сертифікати: редагування"_s},
            {frm->ribPrint, wsPrint, frm->PrintPage, u"Сертифікати: друк"_s},
            {frm->ribEdit, wsEdit, frm->EditPage, u"Сертифікати: редагування"_s},
            {frm->ribList, wsList, frm->ListPage, u"Сертифікати: перелік"_s},
            {frm->ribPrint, wsPrint, frm->PrintPage, u"Сертифікати: друк"_s},
            {frm->ribList, wsList, frm->ListPage, u"Сертифікати: перелік"_s},
        };
        for (const TStep& step : steps) {
            ClickTab(frm, step.tab);
            QCOMPARE(frm->rib->ActiveTab(), step.tab);
            QCOMPARE(frm->WndState, step.state);
            QCOMPARE(frm->pages->currentWidget(), step.page);
            QCOMPARE(frm->StatusText(0), step.mode);
            // The editor's zoom shows only with the list and the editor.
            QCOMPARE(frm->ZoomContainer->isVisibleTo(frm), step.page != frm->PrintPage);
        }
        QCOMPARE(frm->StatusText(1), u"рядків: 1"_s);
        ClickTab(frm, frm->ribEdit);
        QCOMPARE(frm->cor_id, 5);
        QVERIFY(frm->StatusText(1).isEmpty());
    }

    void emptyRegisterOpensANewCertificate()
    {
        ClickTab(frm, frm->ribEdit);
        QCOMPARE(frm->WndState, wsNew);
        QCOMPARE(frm->cor_id, 0);
        QCOMPARE(frm->StatusText(0), u"Сертифікати: новий"_s);
    }

    void unsavedChangesAreAskedAbout_data()
    {
        QTest::addColumn<quint16>("language");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("stillChanged");
        QTest::newRow("uk, no") << LangUkrainian << int(IDNO) << SaveQuestionUk << true;
        QTest::newRow("uk, yes") << LangUkrainian << int(IDYES) << SaveQuestionUk << false;
        QTest::newRow("ru, no") << LangRussian << int(IDNO) << SaveQuestionRu << true;
    }

    void unsavedChangesAreAskedAbout()
    {
        QFETCH(quint16, language);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, stillChanged);
        SetCurrentLanguage(language);
        QVERIFY(AddCertificate(frm, 2));
        for (TRibbonTab* next : {frm->ribList, frm->ribPrint}) {
            ClickTab(frm, frm->ribEdit);
            QCOMPARE(frm->WndState, wsEdit);
            frm->FDataChanged = true;
            TMessageBoxDlg::SetNextAnswer(answer);
            // Yes saves the (incomplete) certificate: the missing-fields list is answered too.
            if (answer == IDYES)
                TfrmShowErrors::SetNextAnswer(true);
            ClickTab(frm, next);
            QCOMPARE(TMessageBoxDlg::LastMessage(), question);
            QCOMPARE(frm->FDataChanged, stillChanged);
            QCOMPARE(frm->rib->ActiveTab(), next);
            frm->FDataChanged = false;
            ClickTab(frm, frm->ribList);
        }
    }

    void backFromTheEditorResetsTheChanges()
    {
        QVERIFY(AddCertificate(frm, 3));
        ClickTab(frm, frm->ribEdit);
        frm->FDataChanged = true;
        frm->FEditChangeCount = 4;
        TMessageBoxDlg::SetNextAnswer(IDNO);
        clickButton(frm, u"btnBack"_s);
        QCOMPARE(TMessageBoxDlg::LastMessage(), SaveQuestionUk);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
        QCOMPARE(frm->WndState, wsList);
        QVERIFY(!frm->FDataChanged);
        QCOMPARE(frm->FEditChangeCount, 0);
    }

    void closingWithChangesAsksOnce()
    {
        QVERIFY(AddCertificate(frm, 4));
        ClickTab(frm, frm->ribEdit);
        frm->FDataChanged = true;
        TMessageBoxDlg::SetNextAnswer(IDNO);
        clickButton(frm, u"btnClose"_s);
        QCOMPARE(TMessageBoxDlg::LastMessage(), SaveQuestionUk);
        QVERIFY(!frm->isVisible());
        // The way out closes the window again; it must not ask a second time.
        TMessageBoxDlg::SetNextAnswer(IDCANCEL);
        ShutdownApplication();
        QCOMPARE(ShowMessageDlg(u"unused"_s, QString(), 0, false, MB_OK), int(IDCANCEL));
    }

    void parametersTabShowsOnlyWhileActive()
    {
        QVERIFY(!frm->rib->IsTabVisible(frm->ribSet));
        clickButton(frm, u"btnSettings"_s);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribSet);
        QVERIFY(frm->rib->IsTabVisible(frm->ribSet));
        QCOMPARE(frm->WndState, wsSettings);
        QCOMPARE(frm->pages->currentWidget(), frm->SettingsPage);
        QCOMPARE(frm->StatusText(0), u"Сертифікати: параметри"_s);

        // Leaving without saving drops the edits.
        QTest::keyClicks(frm->SettingsView->edSmtpServer, u"smtp.example.org"_s);
        clickButton(frm, u"btnCancelParams"_s);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
        QVERIFY(!frm->rib->IsTabVisible(frm->ribSet));
        QCOMPARE(frm->pages->currentWidget(), frm->ListPage);
        QVERIFY(MailParams().SmtpServer.isEmpty());

        clickButton(frm, u"btnSettings"_s);
        QVERIFY(frm->SettingsView->edSmtpServer->text().isEmpty());
        QTest::keyClicks(frm->SettingsView->edSmtpServer, u"smtp.example.org"_s);
        clickButton(frm, u"btnSaveParams"_s);
        QCOMPARE(MailParams().SmtpServer, u"smtp.example.org"_s);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
        QVERIFY(!frm->rib->IsTabVisible(frm->ribSet));

        // Another tab hides it too.
        clickButton(frm, u"btnSettings"_s);
        ClickTab(frm, frm->ribEdit);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribEdit);
        QVERIFY(!frm->rib->IsTabVisible(frm->ribSet));
        MailParams() = TMailParams();
    }

    void closedRegisterRefusesEveryTab()
    {
        frm->ListTable.close();
        for (TRibbonTab* tab : {frm->ribEdit, frm->ribPrint}) {
            ClickTab(frm, tab);
            QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
        }
        clickButton(frm, u"btnSettings"_s);
        QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
        QVERIFY(!frm->rib->IsTabVisible(frm->ribSet));
        QCOMPARE(frm->pages->currentWidget(), frm->ListPage);
    }

    void documentsWindowClosesWhileAttached()
    {
        QWidget documents;
        documents.setWindowTitle(u"documents"_s);
        const auto showAndActivateMain = [&] {
            documents.show();
            QVERIFY(QTest::qWaitForWindowActive(&documents));
            frm->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frm));
        };
        SendWindowMessage(frm, WM_LISTREADY, &documents, 1, 1);
        showAndActivateMain();
        QVERIFY(!documents.isVisible());

        SendWindowMessage(frm, WM_LISTREADY, &documents, 1, 0);
        showAndActivateMain();
        QVERIFY(documents.isVisible());
    }

    void wheelOverTheRibbonNeverChangesTheTab()
    {
        QTabBar* bar = frm->rib->TabBar();
        const auto spin = [](QWidget* target, int delta) {
            const QPointF at = target->rect().center();
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        };
        // The same wheel turns a plain tab bar, so the event is one that would act.
        QTabBar plain;
        plain.addTab(u"a"_s);
        plain.addTab(u"b"_s);
        plain.show();
        spin(&plain, -120);
        QCOMPARE(plain.currentIndex(), 1);

        for (const int delta : {-120, 120, -120, -120}) {
            spin(bar, delta);
            QCOMPARE(frm->rib->ActiveTab(), frm->ribList);
            QCOMPARE(bar->currentIndex(), 0);
        }
    }
};

QTEST_MAIN(TestMainFrmTabs)
#include "tst_mainfrm_tabs.moc"
