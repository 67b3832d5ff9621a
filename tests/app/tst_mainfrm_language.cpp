// Switching the interface language on the ribbon re-captions the window at once.
#include "app/captiontable.h"
#include "certpage/certificatestore.h"
#include "frametestenv.h"
#include "register/registermodel.h"
#include "register/registerview.h"
#include "widgets/radiogroup.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"
#include "widgets/unavailablecommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a control shows: a ribbon tab's or group's caption, a button's or label's text, a
// group box's title.
QString shownText(TMainFrm* frm, const QString& name)
{
    // The first cast that succeeds decides, so the project's ribbon types are asked for their
    // Caption() before the general Qt classes are asked for title() or text(). A name that is not
    // found gives a null object, every cast of it gives null too, and control falls through to the
    // last line.
    QObject* object = frm->findChild<QObject*>(name);
    if (auto* tab = qobject_cast<TRibbonTab*>(object))
        return tab->Caption();
    if (auto* group = qobject_cast<TRibbonGroup*>(object))
        return group->Caption();
    if (auto* button = qobject_cast<TRibbonButton*>(object))
        return button->Caption();
    if (auto* box = qobject_cast<QGroupBox*>(object))
        return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text();
    // Reached for a missing control and for a type none of the casts covers. The name is part of
    // the text, so the failed comparison in the caller tells which control it was.
    return u"<no control %1>"_s.arg(name);
}

// Looks among widgets only, since a tool tip is read here through QWidget. A missing widget gives
// the same kind of marker text as shownText() instead of a crash.
QString hint(TMainFrm* frm, const QString& name)
{
    auto* widget = frm->findChild<QWidget*>(name);
    return widget ? widget->toolTip() : u"<no control %1>"_s.arg(name);
}

// Presses a real key on the language combo, so the window's own handling of the change runs. The
// step is relative to the current entry: from Ukrainian, Down gives Russian and Up returns. Each
// test therefore pairs a Down with a later Up.
void chooseLanguage(TMainFrm* frm, Qt::Key key)
{
    QTest::keyClick(Ui(frm).cbLanguage, key);
}

} // namespace

// One program run serves all the tests here. Each test expects a Ukrainian interface when it
// begins and has to leave it Ukrainian, because the next test or data row starts from that state.
class TestMainFrmLanguage : public QObject
{
    Q_OBJECT

private:
    // Created before StartProgram() and released after StopProgram(), so it outlives the running
    // program. The pointer makes that order explicit, which a plain member could not do.
    std::unique_ptr<TFrameTestHome> home;
    // Borrowed from MainFrm() once the program runs; this class does not delete it.
    TMainFrm* frm = nullptr;

private Q_SLOTS:
    // Besides starting the program, this prepares the text that the "certificate on the print
    // page" row expects: a saved certificate numbered LN000001 that the print page has already
    // been opened for.
    void initTestCase()
    {
        home = std::make_unique<TFrameTestHome>();
        QVERIFY(StartProgram());
        frm = MainFrm();
        // A certificate on the print page, so that the page names it; then back to the list.
        QTRY_VERIFY(Ui(frm).RegisterView);
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QVERIFY(db);
        TCertificate cert =
            NewCertificateValues(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), u"EN"_s);
        cert.cert.insert(u"cor_number"_s, u"LN000001"_s);
        const TSaveResult saved = SaveCertificate(*db, cert);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        // The register must stand on the new certificate before the print action is triggered, so
        // the test waits until the current id equals the saved one.
        SendWindowMessage(frm, WM_LOCATECERT, nullptr, saved.corId);
        QTRY_COMPARE(Ui(frm).RegisterView->currentCorId(), saved.corId);
        Ui(frm).btnPrintMenu->findChild<QAction*>(u"btnPrintCert"_s)->trigger();
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).PrintPage);
        // The later checks of the status bar expect the list's text, so the setup must not end on
        // the print page.
        Ui(frm).rib->SetActiveTab(Ui(frm).ribList);
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).ListPage);
    }

    void cleanupTestCase()
    {
        StopProgram();
        home.reset();
    }

    // Each row names one control and its text in both languages. The isHint column chooses what is
    // read: the tool tip through hint() when true, the visible text through shownText() when
    // false.
    void comboSwitchesEveryCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isHint");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("ukrainian");
        // Values are streamed in the order in which the columns were added; changing one order
        // means changing the other.
        const auto row = [](const char* tag, const QString& name, bool isHint, const QString& ru,
                            const QString& uk) {
            QTest::newRow(tag) << name << isHint << ru << uk;
        };
        row("list tab", u"ribList"_s, false, u"Сертификаты"_s, u"Сертифікати"_s);
        row("data group", u"grpData"_s, false, u"Данные"_s, u"Дані"_s);
        row("close", u"btnClose"_s, false, u"Закрыть"_s, u"Закрити"_s);
        row("delete", u"btnDeleteCert"_s, false, u"Удалить"_s, u"Вилучити"_s);
        row("print menu entry", u"bntPrintMediterranean"_s, false,
            u"Заявление на выдачу сертификата для страны-участника Конвенции ПЕМ"_s,
            u"Заява на видачу сертифіката для країни-учасниці Конвенції ПЄМ"_s);
        row("edit tab", u"ribEdit"_s, false, u"Редактирование"_s, u"Редагування"_s);
        row("goods heading of the editor", u"lbl_goods"_s, false, u"ИНФОРМАЦИЯ О ТОВАРЕ"_s,
            u"ІНФОРМАЦІЯ ПРО ТОВАР"_s);
        row("exporter code of the editor", u"lbl_edrpou"_s, false, u"Код ЕДРПОУ"_s,
            u"Код ЄДРПОУ"_s);
        row("small button", u"btnEditDelSelection"_s, false, u"Удалить выделение"_s,
            u"Скасувати виділення"_s);
        row("print tab", u"ribPrint"_s, false, u"Печать"_s, u"Друк"_s);
        // Both texts are equal here on purpose of the row: a caption with a single text has to
        // stay whole through both switches, not become empty.
        row("blank group, one language", u"grpBlank"_s, false, u"Бланк"_s, u"Бланк"_s);
        row("fit page", u"rbFitPage"_s, false, u"Полная страница"_s, u"Повна сторінка"_s);
        row("cursor, one language", u"rbHandCursor"_s, false, u"Курсор - рука"_s,
            u"Курсор - рука"_s);
        row("margin hint", u"edLeftMargin"_s, true, u"Отступ слева"_s, u"Відступ зліва"_s);
        // The number comes from initTestCase(), so this row checks a caption composed with data
        // and not only a fixed text.
        row("certificate on the print page", u"lbPrintCert"_s, false,
            u"Сертификат № LN000001 (сохраненные данные)"_s,
            u"Сертифікат № LN000001 (збережені дані)"_s);
        row("page hint", u"btnLastPage"_s, true, u"Последняя страница"_s, u"Остання сторінка"_s);
        row("settings tab", u"ribSet"_s, false, u"Настройки сообщений"_s,
            u"Налаштування повідомлень"_s);
        row("settings group box", u"EDSGroupBox"_s, false,
            u"Общие параметры режимов подписи и чтения электронных сообщений"_s,
            u"Загальні параметри режимів підпису та читання електронних повідомлень"_s);
        row("secure connection", u"cbSSLpop3"_s, false,
            u"Подключаться через безопасное соединение"_s,
            u"Підключатися через безпечне з'єднання"_s);
    }

    void comboSwitchesEveryCaption()
    {
        QFETCH(QString, name);
        QFETCH(bool, isHint);
        QFETCH(QString, russian);
        QFETCH(QString, ukrainian);
        // Finds the control and reads its text anew on each call, so the three comparisons below
        // see the state after each key press.
        const auto shown = [&] { return isHint ? hint(frm, name) : shownText(frm, name); };
        // Checked before any key is pressed: it proves that the row starts in Ukrainian, without
        // which Down would not lead to Russian.
        QCOMPARE(shown(), ukrainian);
        chooseLanguage(frm, Qt::Key_Down);
        QCOMPARE(CurrentLanguage(), LangRussian);
        QCOMPARE(shown(), russian);
        chooseLanguage(frm, Qt::Key_Up);
        QCOMPARE(CurrentLanguage(), LangUkrainian);
        QCOMPARE(shown(), ukrainian);
    }

    void tabBarTitleListsAndStatusFollow()
    {
        // An entry other than the first is selected so that the check below can tell a kept
        // selection from one reset to the start. After the switch the combo must still have 12
        // entries and stand on index 5.
        Ui(frm).cbZoom->setCurrentIndex(5);
        chooseLanguage(frm, Qt::Key_Down);
        QCOMPARE(frm->windowTitle(), u"PLEMO - СЕРТИФИКАТЫ"_s);
        QCOMPARE(Ui(frm).rib->TabBar()->tabText(0), u"Сертификаты"_s);
        QCOMPARE(Ui(frm).rgPrintBlank->Captions(),
                 (QStringList{u"Только данные"_s, u"Только бланк"_s, u"Данные на бланке"_s}));
        QCOMPARE(Ui(frm).cbZoom->count(), 12);
        // Entry 2 is a word and has to be translated, while entry 11 is a percentage and has to
        // read the same.
        QCOMPARE(Ui(frm).cbZoom->itemText(2), u"Свободный"_s);
        QCOMPARE(Ui(frm).cbZoom->itemText(11), u"400%"_s);
        QCOMPARE(Ui(frm).cbZoom->currentIndex(), 5);
        QCOMPARE(frm->StatusText(0), u"Сертификаты: список"_s);
        // Column headings are not child controls that could be found by name, so they are read
        // from the grid's model.
        const auto header = [this](int column) {
            return Ui(frm).RegisterView->ListGrid->model()->headerData(column, Qt::Horizontal);
        };
        QCOMPARE(header(TRegisterModel::cor_number).toString(), u"Номер / Дата"_s);
        QCOMPARE(header(TRegisterModel::cor_cli2_id).toString(), u"Импортер"_s);
        QVERIFY(Ui(frm).RegisterView->FindEdit->placeholderText().startsWith(u"Найти:"_s));
        // Qt's own texts switch too.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), u"&Копировать"_s);

        // The way back is checked on partly different entries and columns, which widens the
        // coverage without repeating the list.
        chooseLanguage(frm, Qt::Key_Up);
        QCOMPARE(frm->windowTitle(), u"PLEMO - СЕРТИФІКАТИ"_s);
        QCOMPARE(Ui(frm).cbZoom->itemText(0), u"Повна сторінка"_s);
        QCOMPARE(Ui(frm).rgPrintBlank->Captions().last(), u"Дані на бланку"_s);
        QCOMPARE(frm->StatusText(0), u"Сертифікати: перелік"_s);
        QCOMPARE(header(TRegisterModel::cor_fill_place).toString(), u"Місце / Підписант"_s);
        QVERIFY(Ui(frm).RegisterView->FindEdit->placeholderText().startsWith(u"Знайти:"_s));
    }

    void everyListedControlIsReached()
    {
        // Russian comes first because the test starts in Ukrainian; the second round then also
        // restores the language for the next test.
        for (const quint16 language : {LangRussian, LangUkrainian}) {
            chooseLanguage(frm, language == LangRussian ? Qt::Key_Down : Qt::Key_Up);
            for (const TCaptionEntry& entry : MainWindowCaptions()) {
                const QString name = entry.name.toString();
                // Column entries are skipped before the lookup by name; some of the register's
                // headings are checked through its model in tabBarTitleListsAndStatusFollow().
                if (entry.kind == TCaptionKind::Column)
                    continue;
                QVERIFY2(frm->findChild<QObject*>(name), qPrintable(u"no control "_s + name));
                const bool hinted = entry.kind == TCaptionKind::Hint;
                const QString shown = hinted ? hint(frm, name) : shownText(frm, name);
                // A command still to come says so in its tool tip instead.
                const QString expected =
                    hinted && IsNotAvailable(frm->findChild<QObject*>(name))
                        ? PickLangText(u"Команда пока недоступна|Команда поки що недоступна")
                        : LanguageCaption(entry.name);
                // The page counter keeps its numbers after its caption, in the new language.
                const bool counter = name == u"lbBrowse"_s && shown.startsWith(expected + u" ("_s);
                // Only lbBrowse may show more than its caption: with the caption "Гортати", a text
                // such as "Гортати (1/1)" passes because it begins with "Гортати (". The numbers
                // themselves are not compared.
                QVERIFY2(shown == expected || counter, qPrintable(name + u": "_s + shown));
            }
        }
    }

    // No test in this class opens the editor, yet its labels must already exist and follow the
    // language.
    void editorCaptionsFollowTheLanguage()
    {
        chooseLanguage(frm, Qt::Key_Down);
        QCOMPARE(Part<QLabel>(frm, u"lbl_documents"_s)->text(),
                 u"Документы, прилагаемые к заявке"_s);
        QCOMPARE(Part<QLabel>(frm, u"lbl_language"_s)->text(), u"Язык заполнения сертификата"_s);
        chooseLanguage(frm, Qt::Key_Up);
        QCOMPARE(Part<QLabel>(frm, u"lblDeclDate"_s)->text(), u"Дата МД"_s);
        QCOMPARE(Part<QLabel>(frm, u"lbl_sign"_s)->text(), u"Подавець заяви"_s);
    }

    void noRecaptionWhileFilling()
    {
        // While this flag is false, a change in the combo must leave both the current language and
        // the captions alone.
        frm->Initialized = false;
        chooseLanguage(frm, Qt::Key_Down);
        QCOMPARE(CurrentLanguage(), LangUkrainian);
        QCOMPARE(shownText(frm, u"btnClose"_s), u"Закрити"_s);
        // The flag is restored before the Up press that takes back the Down above, so combo and
        // language agree again and normal handling is back.
        frm->Initialized = true;
        chooseLanguage(frm, Qt::Key_Up);
    }
};

QTEST_MAIN(TestMainFrmLanguage)
#include "tst_mainfrm_language.moc"
