// Every control that takes the focus has a name a screen reader can say, on every page of
// the main window and in every dialog, in either language; no two controls of one page or
// dialog share a name.
#include "app/aboutdlg.h"
#include "certpage/certeditpage.h"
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

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

QString pathOf(QWidget* widget, QWidget* root)
{
    QStringList path;
    for (QWidget* part = widget; part && part != root; part = part->parentWidget())
        path.prepend(part->objectName().isEmpty()
                         ? QString::fromLatin1(part->metaObject()->className())
                         : part->objectName());
    return path.join(u'/');
}

// The focusable controls under root without an accessible name, each named by its path.
QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->accessibleName().isEmpty())
            continue;
        unnamed.append(pathOf(widget, root));
    }
    return unnamed;
}

// The inner editor of a spin box or combo box, a combo box's list or the viewport of a
// scroll area is read as part of its control and carries its name.
bool partOfControl(QWidget* widget, QWidget* root)
{
    if (widget->window() != root->window())
        return true;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
        area && area->viewport() == widget)
        return true;
    for (QWidget* parent = widget->parentWidget(); parent && parent != root;
         parent = parent->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent))
            return true;
    }
    return false;
}

// Names that two or more focusable controls under the roots carry while the roots are shown,
// each with the controls that carry it.
QStringList sharedNames(const QList<QWidget*>& roots)
{
    QMap<QString, QStringList> byName;
    for (QWidget* root : roots)
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(root) ||
                partOfControl(widget, root) || widget->accessibleName().isEmpty())
                continue;
            byName[widget->accessibleName()].append(
                widget->objectName().isEmpty() ? pathOf(widget, root) : widget->objectName());
        }
    QStringList shared;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it.value().size() > 1)
            shared.append(u"\""_s + it.key() + u"\": "_s + it.value().join(u", "_s));
    return shared;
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

    // What a reader hears on one page or dialog tells its controls apart; each group of
    // roots is what is shown at once.
    void checkDistinct(const QList<QList<QWidget*>>& groups)
    {
        QStringList shared;
        for (const QList<QWidget*>& roots : groups)
            for (const QString& name : sharedNames(roots))
                shared.append(roots.first()->objectName() + u": "_s + name);
        // Listed one by one: a long failure message is cut.
        for (const QString& line : shared)
            qWarning().noquote() << "one name, several controls:" << line;
        QVERIFY2(shared.isEmpty(), "controls share a name, listed above");
    }

    // Every page of the main window and every ribbon tab, each on its own.
    QList<QList<QWidget*>> pages() const
    {
        QList<QList<QWidget*>> roots = {
            {Ui(frm).ribList}, {Ui(frm).ribEdit}, {Ui(frm).ribPrint}, {Ui(frm).ribSet}};
        for (int i = 0; i < Ui(frm).pages->count(); ++i)
            roots.append({Ui(frm).pages->widget(i)});
        return roots;
    }

    // The ribbon tab, page and status bar the window shows now.
    QList<QList<QWidget*>> shown() const
    {
        return {{Ui(frm).pages->currentWidget(), Ui(frm).rib, frm->statusBar()}};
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
        checkDistinct(pages());
        // The exporter code by what it holds, in the interface language.
        QWidget* exporterCode = Ui(frm).CertPage->editor(u"col1_cor_cli_code");
        const QString ukrainianName = exporterCode->accessibleName();
        QTest::keyClick(Ui(frm).cbLanguage, Qt::Key_Down);
        QCOMPARE(CurrentLanguage(), LangRussian);
        checkNamed(frm);
        checkDistinct(pages());
        QCOMPARE(ukrainianName, u"Графа 1: Код ЄДРПОУ"_s);
        QCOMPARE(exporterCode->accessibleName(), u"Графа 1: Код ЕДРПОУ"_s);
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

    // The register and a new certificate as the window shows them, with the ribbon and the
    // status bar, in either language.
    void shownPagesInEitherLanguage()
    {
        for (int language = 0; language < 2; ++language) {
            checkDistinct(shown());
            ClickRibbonButton(frm, u"btnNewCert"_s);
            QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
            checkDistinct(shown());
            TMessageBoxDlg::SetNextAnswer(IDNO);
            ClickRibbonButton(frm, u"btnBack"_s);
            QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
            QTest::keyClick(Ui(frm).cbLanguage, language == 0 ? Qt::Key_Down : Qt::Key_Up);
        }
        QCOMPARE(CurrentLanguage(), LangUkrainian);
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
        std::unique_ptr<QWidget> window(make());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        checkNamed(window.get());
        checkDistinct({{window.get()}});
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
