// Every control that takes the focus has a name a screen reader can say, on every page of
// the main window and in every dialog, in either language.
#include "app/aboutdlg.h"
#include "mail/edsmailparam.h"
#include "packages/frmcertdocuments.h"
#include "packages/imfximagedocuments.h"
#include "programfixture.h"
#include "refdata/freedir.h"
#include "richtext/frmmodalsrvedit.h"
#include "spreadsheet/frmloadinvoice.h"
#include "widgets/messageboxdlg.h"
#include "widgets/ribbonbutton.h"
#include "widgets/showerrors.h"

#include <QLineEdit>
#include <QtTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The focusable controls under root without an accessible name, each named by its path.
QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren returns descendants without the root itself, so a root that takes the focus
    // would otherwise go unchecked.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // A widget that cannot take the focus is passed over, whatever its name.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->accessibleName().isEmpty())
            continue;
        QStringList path;
        // Climbs from the widget to just below root and puts each part in front, using the class
        // name where there is no object name: a nameless QLineEdit inside edZip gives
        // "edZip/QLineEdit". For root itself the path is empty, but the entry is still appended,
        // so the check still fails.
        for (QWidget* part = widget; part && part != root; part = part->parentWidget())
            path.prepend(part->objectName().isEmpty()
                             ? QString::fromLatin1(part->metaObject()->className())
                             : part->objectName());
        unnamed.append(path.join(u'/'));
    }
    return unnamed;
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private:
    // One running program serves all the tests of this class, so a test that changes its state,
    // such as the language, has to put it back.
    TStartedProgram program;
    TMainFrm* frm = nullptr;

    void checkNamed(QWidget* root)
    {
        // QVERIFY2 returns from this helper and not from the test that called it. After a failure
        // the caller carries on, so one run can report the missing names of both languages.
        const QStringList unnamed = unnamedControls(root);
        QVERIFY2(unnamed.isEmpty(),
                 qPrintable(u"without accessible name:\n"_s + unnamed.join(u'\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(program.start());
        frm = program.frm;
        // Polled, because the register view may not exist yet when start() returns.
        QTRY_VERIFY(Ui(frm).RegisterView);
        QVERIFY(Ui(frm).CertPage);
    }

    void cleanupTestCase() { program.stop(); }

    void mainWindowInEitherLanguage()
    {
        checkNamed(frm);
        // The key press goes through the combo box as a user's would, so the names must be
        // retranslated in the living window. One step down gives Russian and the step up below
        // returns to Ukrainian, which the later literals and tests count on.
        QTest::keyClick(Ui(frm).cbLanguage, Qt::Key_Down);
        QCOMPARE(CurrentLanguage(), LangRussian);
        checkNamed(frm);
        QCOMPARE(Part(Ui(frm).ribList, u"btnDeleteCert"_s)->accessibleName(), u"Удалить"_s);
        QTest::keyClick(Ui(frm).cbLanguage, Qt::Key_Up);
        QCOMPARE(CurrentLanguage(), LangUkrainian);
        QCOMPARE(Part(Ui(frm).ribList, u"btnDeleteCert"_s)->accessibleName(), u"Вилучити"_s);
        // The tool tip that names the key is the description.
        QCOMPARE(Part(Ui(frm).ribList, u"btnDeleteCert"_s)->accessibleDescription(),
                 Part(Ui(frm).ribList, u"btnDeleteCert"_s)->toolTip());
        QVERIFY(
            Part(Ui(frm).ribList, u"btnDeleteCert"_s)->accessibleDescription().contains(u"Del"));
        // A spin box and its inner editor by the tool tip, a combo box by the label beside it.
        QCOMPARE(Part(frm, u"edLeftMargin"_s)->accessibleName(), u"Відступ зліва"_s);
        QCOMPARE(Part(frm, u"edLeftMargin"_s)->findChild<QLineEdit*>()->accessibleName(),
                 u"Відступ зліва"_s);
        QCOMPARE(Part(frm, u"cbZoom"_s)->accessibleName(), u"Масштаб"_s);
        QCOMPARE(Ui(frm).cbLanguage->accessibleName(),
                 Part<TRibbonButton>(frm, u"btnLanguage"_s)->Caption());
    }

    void dialogs_data()
    {
        // The column holds factories, not windows. All rows are built before the first one runs,
        // so ready-made windows would exist side by side and outlive their own row.
        QTest::addColumn<std::function<QWidget*()>>("make");
        using Make = std::function<QWidget*()>;
        QTest::newRow("about") << Make([] { return new TAboutDlg(false, nullptr); });
        QTest::newRow("message box") << Make([] {
            auto* box = new TMessageBoxDlg;
            box->Prepare(u"Вилучити?"_s, u"Увага"_s, 0, true, MB_YESNO | MB_ICONQUESTION);
            return box;
        });
        QTest::newRow("error list") << Make([this] {
            return new TfrmShowErrors(frm, u"Зберегти?"_s, {{u"Не заповнено"_s, nullptr}});
        });
        QTest::newRow("rich text") << Make([] { return new TfrmModalSRVEdit; });
        QTest::newRow("documents") << Make([] {
            // Static, because the window is handed this list and outlives the lambda; a local list
            // would be destroyed on return.
            static TImfxImageDocuments list;
            return new TfrmCertDocuments(list, nullptr);
        });
        QTest::newRow("import") << Make([this] { return new TfrmLoadInvoice(frm); });
        QTest::newRow("sending") << Make([] {
            return new TEDSMailParam({u"broker@firm.com.ua"_s, {}, {}, false}, true, nullptr);
        });
        // The exporters' directory as the editor opens it.
        QTest::newRow("directory picker")
            << Make([this] { return OpenFreeDir(100, 200, Ui(frm).CertPage); });
    }

    void dialogs()
    {
        QFETCH(std::function<QWidget*()>, make);
        // Owns the window for one row and deletes it before the next. This holds for windows with
        // a parent too, since a deleted QObject leaves its parent's child list.
        std::unique_ptr<QWidget> window(make());
        QVERIFY(window);
        // Names are checked on a window that is really on screen, so whatever it sets up while
        // being shown is included.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        checkNamed(window.get());
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
