// The first and the second start of the program, and the way out.
#include "app/captiontable.h"
#include "app/printview.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "frametestenv.h"
#include "refdata/datacache.h"
#include "richtext/frmmodalsrvedit.h"
#include "richtext/pagedview.h"
#include "settings/commonsettings.h"
#include "settings/edslibraryfolder.h"
#include "settings/mailparams.h"
#include "storage/connectdatabase.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"
#include "support/modalhelper.h"
#include "support/testdatabase.h"
#include "widgets/messageboxdlg.h"
#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"
#include "widgets/skins.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the whole program inside the test process and checks what a user meets on starting and
// leaving it: defaults, settings carried to a second start, failing databases, a damaged settings
// file, skins and the print sub-menu. A test first makes its own TFrameTestHome, then puts in
// place the files the start depends on, starts, and stops the program before checking what it
// saved. Settings are read back through a new TXmlIniFile, so the values come from the file and
// not from the program's memory. Handlers for modal windows are set before the call that opens
// them.
QStringList sectionLines(const QString& section)
{
    const TXmlIniFile ini;
    return ini.ReadSectionValues(section, u"PrivateSettings"_s);
}

} // namespace

// The print sub-menu's entries of the rich-text templates, in menu order.
QList<QAction*> templateActions(TMainFrm* frm)
{
    // Entries are picked by object name, so separators and the fixed print entries drop out while
    // the menu order stays. Callers rely on that order when they index the result.
    QList<QAction*> templates;
    for (QAction* action : Ui(frm).btnPrintMenu->actions()) {
        if (action->objectName().startsWith(u"docTemplate"))
            templates << action;
    }
    return templates;
}

// There is no shared init() because the tests differ in what they prepare before the start. Each
// home is a local variable declared ahead of the start, so its folder outlives StopProgram(),
// which still writes settings there.
class TestMainFrmStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartUsesTheDefaults()
    {
        TFrameTestHome home;
        // Without a settings file the values below can only be the program's defaults.
        QVERIFY(!QFile::exists(TXmlIniFile().FileName()));
        QVERIFY(StartProgram());
        TMainFrm* frm = MainFrm();

        QCOMPARE(CurrentLanguage(), LangUkrainian);
        QCOMPARE(frm->windowTitle(), u"PLEMO - СЕРТИФІКАТИ"_s);
        QCOMPARE(Ui(frm).rgPrintBlank->Value(), 3);
        QVERIFY(Part<QRadioButton>(frm, u"rbZoomCursor"_s)->isChecked());
        // The cursor number follows the radio buttons: 40 goes with the zoom cursor here, 41 with
        // the hand cursor in the next test.
        QCOMPARE(frm->findChild<TPrintView*>()->PreviewCursor, 40);
        QVERIFY(MailParams().UseImap);
        QVERIFY(MailParams().ReadFromPOP3);
        QCOMPARE(CurrentSkinName(), u"Office2010Silver"_s);
        QVERIFY(ImfxFilesDir().isEmpty());

        // The list is on view, the parameters tab hidden, the register bound by the splash.
        QCOMPARE(frm->WndState, wsList);
        QCOMPARE(Ui(frm).rib->ActiveTab(), Ui(frm).ribList);
        QCOMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
        QVERIFY(!Ui(frm).rib->IsTabVisible(Ui(frm).ribSet));
        QVERIFY(frm->ListBound);
        QVERIFY(frm->Initialized);
        QCOMPARE(frm->StatusText(0), u"Сертифікати: перелік"_s);
        QCOMPARE(frm->StatusText(1), u"позицій: 0"_s);
        QCOMPARE(Ui(frm).cbLanguage->currentText(), u"Українська"_s);

        // The first show's deferred step made the reference cache and found the signature
        // library's folder.
        QTRY_VERIFY(DataCache() != nullptr);
        // Checked after the wait for the cache, because the path is filled in by the same deferred
        // step and may still be unset right after the start.
        QCOMPARE(MailParams().EDSPath, DefaultEdsLibraryFolder());

        StopProgram();
        QVERIFY(DataCache() == nullptr);
        const QStringList main = sectionLines(u"main"_s);
        QVERIFY2(main.contains(u"Current_Language=1058"_s), qPrintable(main.join(u' ')));
        QVERIFY(main.contains(u"PrintBlank=3"_s));
        QVERIFY(main.contains(u"cursor=1"_s));
        QVERIFY(main.contains(u"AppSkinName=Office2010Silver"_s));
        // The language is saved in two sections, main and common, and both must hold the same
        // number.
        QVERIFY(sectionLines(u"common"_s).contains(u"Current_Language=1058"_s));
    }

    void secondStartReadsWhatTheFirstLeft()
    {
        TFrameTestHome home;
        QVERIFY(StartProgram());
        TMainFrm* frm = MainFrm();
        // A real key press moves the box to its next entry, so the program's own reaction to the
        // change is tested and not just a setter.
        QTest::keyClick(Ui(frm).cbLanguage, Qt::Key_Down); // Русский
        QCOMPARE(CurrentLanguage(), LangRussian);
        frm->btnSkinsSkinChanged(u"Office2010Blue"_s);
        Ui(frm).rbHandCursor->setChecked(true);
        Ui(frm).rgPrintBlank->SetValue(1);
        frm->close();
        StopProgram();
        // Stopping puts the language back to Ukrainian in this process. The Russian seen after the
        // next start must therefore come from the settings file and not from a leftover global.
        QCOMPARE(CurrentLanguage(), LangUkrainian);

        QVERIFY(StartProgram());
        // The form is fetched again because the earlier pointer belongs to the program that was
        // stopped.
        frm = MainFrm();
        QCOMPARE(CurrentLanguage(), LangRussian);
        QCOMPARE(frm->windowTitle(), u"PLEMO - СЕРТИФИКАТЫ"_s);
        QCOMPARE(Ui(frm).rib->TabBar()->tabText(0), u"Сертификаты"_s);
        QCOMPARE(Ui(frm).cbLanguage->currentText(), u"Русский"_s);
        QCOMPARE(frm->StatusText(0), u"Сертификаты: список"_s);
        QCOMPARE(CurrentSkinName(), u"Office2010Blue"_s);
        QVERIFY(Ui(frm).rbHandCursor->isChecked());
        QCOMPARE(frm->findChild<TPrintView*>()->PreviewCursor, 41);
        QCOMPARE(Ui(frm).rgPrintBlank->Value(), 1);
        // From the second start on the IMFX folder falls back to one in the program folder.
        QCOMPARE(QFileInfo(ImfxFilesDir()).canonicalFilePath(),
                 QFileInfo(QDir(home.path()).filePath(u"imfxfiles"_s)).canonicalFilePath());
        StopProgram();
    }

    void unreachableDatabaseEndsTheProgram()
    {
        TFrameTestHome home;
        // A database file that is no database, and no server elsewhere to fall back to.
        QVERIFY(QDir().mkpath(DatabaseFolderPath()));
        QFile broken(EmbeddedDatabaseFile(DatabaseFolderPath()));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The file must exist with wrong content: a missing one would simply be created, as the
        // fallback test below shows.
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        // An empty list stands for a network with no server on offer. The hook is global to the
        // process, so it is reset at the end of the test.
        SetServerDiscovery([] { return QList<TOfferedServer>(); });
        // A fixed answer keeps the start-up from depending on the printers of the machine that
        // runs the test.
        SetDefaultPrinterProbe([] { return TDefaultPrinterState::Present; });

        // The connection tells its own failure first; then the start-up's message.
        TMessageBoxDlg::SetNextAnswer(IDOK);
        QString shown;
        QString caption;
        // The prepared answer serves the connection's own box, so the box that reaches this
        // handler is the second one, from the start-up.
        WhenModalShown<TMessageBoxDlg>([&](TMessageBoxDlg* dialog) {
            shown = dialog->MessageLabel->text();
            caption = dialog->windowTitle();
            QTest::mouseClick(dialog->btn1, Qt::LeftButton);
        });
        QVERIFY(!RunStartup());
        QCOMPARE(shown, u"Неможливо отримати доступ до бази даних!"_s);
        QCOMPARE(caption, u"Попередження"_s);
        // The form exists even though the start failed, but it was never shown, and its record
        // count must answer 0 with no register behind it.
        QVERIFY(!MainFrm()->isVisible());
        QCOMPARE(MainFrm()->ListRecordCount(), 0);
        StopProgram();
        SetServerDiscovery({});
        // The way out still wrote the settings.
        QVERIFY(sectionLines(u"main"_s).contains(u"PrintBlank=3"_s));
    }

    void sharedServerDownStartsOnThisComputerAndSaysSo()
    {
        TFrameTestHome home;
        const QString server = u"host=127.0.0.1 port=1 dbname=office user=anna password=pw"_s;
        {
            // The inner scope ends the settings object before the program opens the same file.
            TXmlIniFile ini;
            ini.WriteString(u"DataBaseSettings"_s, u"ServerName"_s, server);
            ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, 1);
        }
        QString shown;
        WhenModalShown<TMessageBoxDlg>(
            [&](TMessageBoxDlg* dialog) {
                shown = dialog->MessageLabel->text();
                QTest::mouseClick(dialog->btn1, Qt::LeftButton);
            },
            6000);
        QVERIFY(StartProgram());
        QVERIFY2(shown.startsWith(u"Сервер бази даних office @ 127.0.0.1:1 недоступний"_s),
                 qPrintable(shown));
        // The status bar keeps saying it while the program runs.
        auto* panel = MainFrm()->findChild<QLabel*>(u"UnsharedPanel"_s);
        // The pointer is tested first, so a missing panel fails the test instead of crashing it.
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->text(), u"База даних цього комп'ютера: сертифікати не спільні"_s);
        // The tool tip repeats the whole text of the box, so the reason can still be read after
        // the box is closed.
        QCOMPARE(panel->toolTip(), shown);
        QVERIFY(QFile::exists(EmbeddedDatabaseFile(DatabaseFolderPath())));
        StopProgram();
        // The fallback holds for this run only: the configured server stays in the settings, so
        // the next start can try it again.
        QCOMPARE(TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s), server);
    }

    void sharedServerWithoutTheRegisterIsASetUpError()
    {
        // This server answers but holds no register, unlike the one in the previous test, which
        // cannot be reached at all.
        TestDatabase empty(TEngine::PostgreSQL);
        QVERIFY2(empty.db(), qPrintable(empty.error()));
        const QString server = empty.connection();
        TFrameTestHome home;
        TXmlIniFile().WriteString(u"DataBaseSettings"_s, u"ServerName"_s, server);
        QString shown;
        WhenModalShown<TMessageBoxDlg>(
            [&](TMessageBoxDlg* dialog) {
                shown = dialog->MessageLabel->text();
                QTest::mouseClick(dialog->btn1, Qt::LeftButton);
            },
            6000);
        // A reachable server without the register ends the start instead of falling back. The
        // missing local file checked below proves that no separate register was quietly begun on
        // this computer.
        QVERIFY(!StartProgram());
        QVERIFY2(shown.contains(u"не містить реєстру сертифікатів: запустіть plemo-server або "
                                u"виконайте plemoctl init-db --server"_s),
                 qPrintable(shown));
        QVERIFY(!QFile::exists(EmbeddedDatabaseFile(DatabaseFolderPath())));
        StopProgram();
        QCOMPARE(TXmlIniFile().ReadString(u"DataBaseSettings"_s, u"ServerName"_s), server);
    }

    void unreadableSettingsFileIsKeptAndTheUserTold()
    {
        TFrameTestHome home;
        QVERIFY(QDir().mkpath(DatabaseFolderPath()));
        const QString settings = SettingsFileName(ProgramFilePath());
        // The text opens like a settings file but ends before its closing tags, so it is not
        // well-formed XML and cannot be parsed.
        const QByteArray broken = "<plemo><main><PrivateSettings>cut short";
        {
            // The file is closed at the end of this scope, so its bytes are on disk before the
            // program starts.
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        QString shown;
        // The splash comes first and may take its time: the box is waited for long enough.
        WhenModalShown<TMessageBoxDlg>(
            [&](TMessageBoxDlg* dialog) {
                shown = dialog->MessageLabel->text();
                QTest::mouseClick(dialog->btn1, Qt::LeftButton);
            },
            6000);
        QVERIFY(StartProgram());
        QVERIFY(!shown.isEmpty());
        // The message shows the path with the platform's separators, so the expected path is
        // converted the same way.
        QVERIFY2(shown.contains(QDir::toNativeSeparators(settings + u".broken"_s)),
                 qPrintable(shown));
        QFile kept(settings + u".broken"_s);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, since it is the user's only chance to recover the old
        // settings.
        QCOMPARE(kept.readAll(), broken);
        StopProgram();
        // A new, readable settings file now stands under the original name, so the damage does not
        // carry over to the next start.
        QVERIFY(TXmlIniFile(settings).KeyExists(u"DataBaseSettings"_s, u"Transport"_s));
    }

    void skinGalleryAppliesTheChosenSkin()
    {
        TFrameTestHome home;
        QVERIFY(StartProgram());
        TMainFrm* frm = MainFrm();
        QAction* black =
            Part<QMenu>(frm, u"btnSkinsMenu"_s)->findChild<QAction*>(u"skinOffice2010Black"_s);
        QVERIFY(black);
        const QColor before = QApplication::palette().color(QPalette::Window);
        // Triggering the action runs the same code as choosing it in the menu, without having to
        // open the menu.
        black->trigger();
        QCOMPARE(CurrentSkinName(), u"Office2010Black"_s);
        QVERIFY(QApplication::palette().color(QPalette::Window) != before);
        // Lightness runs from 0 to 255, so 128 splits dark from light: the black skin must fall
        // below it and the default skin above.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
        frm->btnSkinsSkinChanged(DefaultSkinName);
        QCOMPARE(CurrentSkinName(), DefaultSkinName);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 128);
        StopProgram();
    }

    void printSubMenuHoldsTheTemplates()
    {
        TFrameTestHome home;
        QVERIFY(StartProgram());
        TMainFrm* frm = MainFrm();
        QTRY_VERIFY(DataCache() != nullptr);
        const QStringList fixed = {u"btnPrintCert"_s, u"btnPrintStatement"_s,
                                   u"btnPrintEFTAStatement"_s, u"btnPrintEUStatement"_s,
                                   u"bntPrintMediterranean"_s};
        QStringList names;
        // Separators have no object name and are skipped here, which leaves the order of the real
        // entries. The comparison is exact, so an extra, missing or moved entry fails; separators
        // are checked by position.
        for (QAction* action : Ui(frm).btnPrintMenu->actions()) {
            if (!action->objectName().isEmpty())
                names.append(action->objectName());
        }
        QCOMPARE(names, fixed + QStringList({u"docTemplate1"_s, u"docTemplate2"_s}));
        // The statements start a group of their own.
        QVERIFY(Ui(frm).btnPrintMenu->actions().at(1)->isSeparator());
        // The default database ships two starter documents, usable at once.
        const QList<QAction*> templates = templateActions(frm);
        QCOMPARE(templates.size(), 2);
        QCOMPARE(templates[0]->text(), u"Супровідний лист до митниці"_s);
        for (QAction* action : templates)
            QVERIFY(action->isEnabled());

        // Choosing one opens it in the rich-text window, formula fields emptied.
        QString caption;
        QString text;
        WhenModalShown<TfrmModalSRVEdit>([&](TfrmModalSRVEdit* window) {
            caption = window->windowTitle();
            text = window->findChild<TPagedView*>()->Editor()->toPlainText();
            window->close();
        });
        templates[0]->trigger();
        QCOMPARE(caption, u"Документ - Супровідний лист до митниці"_s);
        QVERIFY(text.contains(u"Супровідний лист"_s));
        // Formula fields are written in square brackets, so a bracket left in the text would mean
        // a field that was not emptied.
        QVERIFY2(!text.contains(u'['), qPrintable(text));

        // A template deleted after the start gives the error box with the fixed text only.
        {
            QString error;
            // A second connection changes the file behind the running program. The menu was built
            // earlier and still offers docTemplate2, so the missing row is noticed only when the
            // entry is chosen.
            auto db = OpenEmbeddedDatabase(DatabaseFolderPath(), &error);
            QVERIFY2(db, qPrintable(error));
            QVERIFY(db->exec(u"DELETE FROM doc_mask WHERE id = ?"_s, {2}));
        }
        // The box is answered in advance, so trigger() returns and the message can be read from
        // LastMessage().
        TMessageBoxDlg::SetNextAnswer(IDOK);
        templates[1]->trigger();
        QCOMPARE(TMessageBoxDlg::LastMessage(),
                 u"Неможливо отримати доступ до шаблону обраного документа !"_s);
        StopProgram();
    }

    void printSubMenuAddsNamedTemplatesInIdOrder()
    {
        TFrameTestHome home;
        {
            QString error;
            // Opening the database before the first start already creates it with its tables and
            // starter documents; the inserts below need doc_mask to exist.
            auto db = OpenEmbeddedDatabase(DatabaseFolderPath(), &error);
            QVERIFY2(db, qPrintable(error));
            const QString insert = u"INSERT INTO doc_mask (id, name) VALUES (?, ?)"_s;
            QVERIFY(db->exec(insert, {7, u"Invoice"_s}));
            // The ids go in as 7, 3, 5, so a menu in insertion order would fail. Row 5 has a null
            // name and gets no entry: two starters plus ids 3 and 7 make the four expected below.
            QVERIFY(db->exec(insert, {3, u"Packing list"_s}));
            QVERIFY(db->exec(insert, {5, QVariant()}));
        }
        QVERIFY(StartProgram());
        TMainFrm* frm = MainFrm();
        // After the two starter documents (ids 1 and 2).
        QTRY_COMPARE(templateActions(frm).size(), 4);
        // Skipping the two starters leaves id 3 at index 0 and id 7 at index 1.
        const QList<QAction*> templates = templateActions(frm).mid(2);
        QCOMPARE(templates[0]->text(), u"Packing list"_s);
        // The action carries the row's id, which is not its place in the menu: the entry at index
        // 1 holds 7.
        QCOMPARE(templates[0]->data().toInt(), 3);
        QCOMPARE(templates[1]->text(), u"Invoice"_s);
        QCOMPARE(templates[1]->data().toInt(), 7);
        // A template without a document opens an empty one.
        QString caption;
        WhenModalShown<TfrmModalSRVEdit>([&](TfrmModalSRVEdit* window) {
            caption = window->windowTitle();
            window->close();
        });
        templates[0]->trigger();
        // With no document to show, the caption is the bare word, without the " - name" part that
        // the starter letter gets.
        QCOMPARE(caption, u"Документ"_s);
        // A separator opens the templates' group after the fixed entries.
        const QList<QAction*> actions = Ui(frm).btnPrintMenu->actions();
        // The entry just before the first template is looked up by position, so the check holds
        // even if the number of fixed entries changes.
        QVERIFY(actions[actions.indexOf(templateActions(frm).first()) - 1]->isSeparator());
        StopProgram();
    }
};

QTEST_MAIN(TestMainFrmStartup)
#include "tst_mainfrm_startup.moc"
