/*
 * Tests the message box in two ways. Layout, captions and icons are read from a dialog that
 * Prepare has set up without showing it, while results come from ShowMessageDlg and
 * ShowMessageDlgFmt. Those calls return only once the dialog has closed, so the click or key is
 * handed to WhenModalShown beforehand. The interface language is shared state that outlives a
 * test.
 */
#include "base/langtext.h"
#include "support/modalhelper.h"
#include "widgets/messageboxdlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestMessageBoxDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each data row too. neverShowBit expects a Ukrainian caption without
    // choosing a language, so Russian left over would break it.
    void cleanup() { SetCurrentLanguage(LangUkrainian); }

    void buttonSets_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<quint16>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<int>("defaultResult");

        // Buttons 75 wide with gaps of 10 are centred in a width of 300. One: (300 - 75) / 2 =
        // 112.5, cut to 112. Two: (300 - 160) / 2 = 70, then 70 + 85 = 155. Three: (300 - 245) / 2
        // = 27.5, cut to 27.
        QTest::newRow("OK") << int(MB_OK) << LangUkrainian << QStringList{u"OK"_s}
                            << QList<int>{112} << 1;
        QTest::newRow("OK/Cancel uk")
            << int(MB_OKCANCEL) << LangUkrainian << QStringList{u"OK"_s, u"Відміна"_s}
            << QList<int>{70, 155} << 2;
        QTest::newRow("OK/Cancel ru")
            << int(MB_OKCANCEL) << LangRussian << QStringList{u"OK"_s, u"Отмена"_s}
            << QList<int>{70, 155} << 2;
        QTest::newRow("Yes/No") << int(MB_YESNO | MB_ICONQUESTION) << LangUkrainian
                                << QStringList{u"Так"_s, u"Ні"_s} << QList<int>{70, 155} << 7;
        QTest::newRow("Yes/No/Cancel ru")
            << int(MB_YESNOCANCEL) << LangRussian << QStringList{u"Да"_s, u"Нет"_s, u"Отмена"_s}
            << QList<int>{27, 112, 197} << 2;
        // Bit 4 is tested first: 5 (retry/cancel on Windows) shows Yes/No.
        QTest::newRow("bit 4 wins")
            << 5 << LangUkrainian << QStringList{u"Так"_s, u"Ні"_s} << QList<int>{70, 155} << 7;
        // 2 without 1 falls back to a single OK, whereas both together, 3, give Yes/No/Cancel.
        QTest::newRow("bit 2 alone")
            << 2 << LangUkrainian << QStringList{u"OK"_s} << QList<int>{112} << 1;
    }

    void buttonSets()
    {
        QFETCH(int, flags);
        QFETCH(quint16, language);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, lefts);
        QFETCH(int, defaultResult);
        SetCurrentLanguage(language);

        TMessageBoxDlg dlg;
        dlg.Prepare(u"Текст"_s, u"Предупреждение|Попередження"_s, 0, false, flags);
        const QList<QPushButton*> buttons = {dlg.btn1, dlg.btn2, dlg.btn3};
        QStringList shown;
        QList<int> shownLefts;
        for (QPushButton* b : buttons) {
            // The dialog is not on screen, so isVisible would be false for every button; isHidden
            // tells which ones Prepare left out. The walk follows the left-to-right order of the
            // expected lists.
            if (!b->isHidden()) {
                shown << b->text();
                shownLefts << b->x();
                QCOMPARE(b->y(), dlg.height() - 32);
                QCOMPARE(b->size(), QSize(75, 25));
            }
        }
        QCOMPARE(shown, captions);
        QCOMPARE(shownLefts, lefts);
        QCOMPARE(dlg.Result(), defaultResult);
        QCOMPARE(dlg.windowTitle(),
                 language == LangUkrainian ? u"Попередження"_s : u"Предупреждение"_s);
        // The default button is not the default result: Enter presses btn1, while the result
        // before any click belongs to the last button, such as 7 for Yes/No.
        QVERIFY(dlg.btn1->isDefault());
    }

    void geometry()
    {
        TMessageBoxDlg dlg;
        dlg.Prepare(u"Коротко"_s, u"x"_s, 0, false, MB_OK);
        QCOMPARE(dlg.size(), QSize(300, 125));
        // One dialog is prepared repeatedly, so the 25 that the check box adds to the height must
        // be gone again after the next Prepare.
        dlg.Prepare(u"Коротко"_s, u"x"_s, 0, true, MB_OK);
        QCOMPARE(dlg.size(), QSize(300, 150));
        QVERIFY(!dlg.cbNeverShow->isHidden());

        dlg.Prepare(u"1\n2\n3\n4"_s, u"x"_s, 0, false, MB_OK);
        QVERIFY(dlg.MessageLabel->height() > 32);
        // 118 includes 25 for the check box, which is absent here. Counting the label as 32 high,
        // like the icon, gives 32 + 118 - 25 = 125, the short message's height.
        QCOMPARE(dlg.height(), dlg.MessageLabel->height() + 118 - 25);
        QCOMPARE(dlg.MessageLabel->pos(), QPoint(56, 12));
        QCOMPARE(dlg.IconImage->geometry(), QRect(12, 12, 32, 32));

        const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
        // A label too wide for the screen leaves the dialog 10 narrower than the screen. The
        // shorter text below fits, so there the width follows the label.
        dlg.Prepare(QString(400, u'Ш'), u"x"_s, 0, false, MB_OK);
        QCOMPARE(dlg.width(), screenWidth - 10);

        dlg.Prepare(QString(30, u'Ш'), u"x"_s, 0, false, MB_OK);
        QVERIFY(dlg.MessageLabel->width() > 300);
        QCOMPARE(dlg.width(), 56 + dlg.MessageLabel->width() + 20);
    }

    void cutsLongMessages()
    {
        TMessageBoxDlg dlg;
        // The limit counts the characters kept, not the dots: 8 letters become 5 plus three dots.
        // A text exactly at the limit stays whole, and 0 means no limit.
        dlg.Prepare(u"abcdefgh"_s, u"x"_s, 5, false, MB_OK);
        QCOMPARE(dlg.MessageLabel->text(), u"abcde..."_s);
        dlg.Prepare(u"abcde"_s, u"x"_s, 5, false, MB_OK);
        QCOMPARE(dlg.MessageLabel->text(), u"abcde"_s);
        dlg.Prepare(u"abcdefgh"_s, u"x"_s, 0, false, MB_OK);
        QCOMPARE(dlg.MessageLabel->text(), u"abcdefgh"_s);
    }

    void iconIndex_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("index");
        // In 32 | 256 the lower bit decides, giving 1 and not 5 or 4. The button bit in 4 | 32
        // changes nothing, and 0 shares index 0 with 16.
        const QList<QPair<int, int>> cases = {{0, 0},    {16, 0},     {32, 1},      {48, 2},
                                              {64, 3},   {256, 4},    {512, 5},     {1024, 6},
                                              {2048, 7}, {4 | 32, 1}, {32 | 256, 1}};
        for (const auto& [flags, index] : cases)
            QTest::addRow("%d", flags) << flags << index;
    }

    void iconIndex()
    {
        QFETCH(int, flags);
        QFETCH(int, index);
        TMessageBoxDlg dlg;
        dlg.Prepare(u"m"_s, u"c"_s, 0, false, flags);
        QCOMPARE(dlg.ImageIndex(), index);
        QVERIFY(!dlg.IconImage->pixmap().isNull());
    }

    void clicksReturnCodes_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << int(MB_YESNO) << u"btn1"_s << 6;
        QTest::newRow("no") << int(MB_YESNO) << u"btn2"_s << 7;
        QTest::newRow("ync cancel") << int(MB_YESNOCANCEL) << u"btn3"_s << 2;
        QTest::newRow("ok") << int(MB_OKCANCEL) << u"btn1"_s << 1;
    }

    void clicksReturnCodes()
    {
        QFETCH(int, flags);
        QFETCH(QString, button);
        QFETCH(int, result);
        // The button is found by object name, since it does not exist until the call below builds
        // the dialog. The handler runs inside that call and keeps its own copy of the name.
        WhenModalShown<TMessageBoxDlg>([button](TMessageBoxDlg* dlg) {
            QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        QCOMPARE(ShowMessageDlg(u"Вопрос?"_s, u"Вопрос|Питання"_s, 0, false, flags), result);
    }

    void keys_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter presses the default button")
            << int(MB_YESNO) << int(Qt::Key_Return) << 6;
        QTest::newRow("Esc yes/no") << int(MB_YESNO) << int(Qt::Key_Escape) << 7;
        QTest::newRow("Esc yes/no/cancel") << int(MB_YESNOCANCEL) << int(Qt::Key_Escape) << 2;
        QTest::newRow("Esc ok/cancel") << int(MB_OKCANCEL) << int(Qt::Key_Escape) << 2;
        QTest::newRow("Esc ok") << int(MB_OK) << int(Qt::Key_Escape) << 1;
    }

    void keys()
    {
        QFETCH(int, flags);
        QFETCH(int, key);
        QFETCH(int, result);
        WhenModalShown<TMessageBoxDlg>(
            [key](TMessageBoxDlg* dlg) { QTest::keyClick(dlg, Qt::Key(key)); });
        QCOMPARE(ShowMessageDlg(u"m"_s, u"c"_s, 0, false, flags), result);
    }

    void neverShowBit()
    {
        WhenModalShown<TMessageBoxDlg>([](TMessageBoxDlg* dlg) {
            QCOMPARE(dlg->cbNeverShow->text(), u"Більше не показувати це повідомлення"_s);
            dlg->cbNeverShow->setChecked(true);
            QTest::mouseClick(dlg->btn1, Qt::LeftButton);
        });
        // The ticked box adds 4096 to the button's code, so a caller comparing with plain 1 would
        // miss this answer.
        QCOMPARE(ShowMessageDlg(u"m"_s, u"c"_s, 0, true, MB_OK), 1 + 4096);
    }

    void closingKeepsDefault()
    {
        WhenModalShown<TMessageBoxDlg>([](TMessageBoxDlg* dlg) { dlg->close(); });
        QCOMPARE(ShowMessageDlg(u"m"_s, u"c"_s, 0, false, MB_YESNO), 7);
    }

    void formatPicksThenFormatsThenCuts()
    {
        SetCurrentLanguage(LangRussian);
        QString shown;
        WhenModalShown<TMessageBoxDlg>([&shown](TMessageBoxDlg* dlg) {
            shown = dlg->MessageLabel->text();
            QVERIFY(dlg->cbNeverShow->isHidden());
            dlg->btn1->click();
        });
        QCOMPARE(ShowMessageDlgFmt(u"c"_s, u"позиций: %d|позицій: %d"_s, 0, MB_OK, {12}), 1);
        QCOMPARE(shown, u"позиций: 12"_s);

        WhenModalShown<TMessageBoxDlg>([&shown](TMessageBoxDlg* dlg) {
            shown = dlg->MessageLabel->text();
            dlg->btn1->click();
        });
        // The cut is made after the argument is in place: a limit of 4 keeps three letters and the
        // space, hence the space before the dots.
        ShowMessageDlgFmt(u"c"_s, {}, 4, MB_OK, {u"без формата"_s});
        QCOMPARE(shown, u"без ..."_s);
    }

    void nextAnswerSkipsTheDialog()
    {
        // The preset answer makes the call return without a dialog, so no WhenModalShown is
        // needed. The default for Yes/No is 7, so 6 can only come from here.
        TMessageBoxDlg::SetNextAnswer(IDYES);
        QCOMPARE(ShowMessageDlg(u"Зберегти?"_s, u"c"_s, 0, false, MB_YESNO), 6);
        QCOMPARE(TMessageBoxDlg::LastMessage(), u"Зберегти?"_s);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

QTEST_MAIN(TestMessageBoxDlg)
#include "tst_messageboxdlg.moc"
