// The sending dialog: what it confirms, the error marks, and its keys.
#include "mail/edsmailparam.h"
#include "support/modalhelper.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Works the dialog through its child widgets, which are looked up by object name, so renaming one
// there breaks these tests only at run time. The private slots are the tests, and confirms_data()
// supplies the rows for confirms().
class TstEdsMailParam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirms_data();
    void confirms();
    void escapeCancels();
    void keysMoveBetweenBoxes();
};

// accepted and marked are separate columns because a mark does not prevent confirming. An empty
// additional code does, and so does an empty sender when sending by e-mail.
void TstEdsMailParam::confirms_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("office");
    QTest::addColumn<QString>("additional");
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("marked");

    QTest::newRow("all filled") << u"broker@firm.com.ua"_s << u"UA100000"_s << u"UA100010"_s
                                << false << true << QStringList{};
    QTest::newRow("web option without sender or office")
        << u""_s << u""_s << u"UA100010"_s << true << true << QStringList{};
    QTest::newRow("short additional code is marked, yet confirmed")
        << u"broker@firm.com.ua"_s << u"UA100000"_s << u"1234"_s << false << true
        << QStringList{u"edDuaneSlave"_s};
    QTest::newRow("no additional code") << u"broker@firm.com.ua"_s << u"UA100000"_s << u""_s
                                        << false << false << QStringList{u"edDuaneSlave"_s};
    QTest::newRow("no sender by e-mail") << u""_s << u"UA100000"_s << u"UA100010"_s << false
                                         << false << QStringList{u"edEmailAddr"_s};
    // Neither the malformed address nor the missing office stops the confirmation here, though
    // both boxes are marked.
    QTest::newRow("wrong sender is marked")
        << u"broker@@firm"_s << u""_s << u"UA100010"_s << false << true
        << QStringList{u"edEmailAddr"_s, u"edDuaneMaster"_s};
}

void TstEdsMailParam::confirms()
{
    QFETCH(QString, sender);
    QFETCH(QString, office);
    QFETCH(QString, additional);
    QFETCH(bool, web);
    QFETCH(bool, accepted);
    QFETCH(QStringList, marked);

    // The starting values differ from those in the rows, so values that were written back can be
    // told from values left alone.
    TEDSMailParamValues values{u"old@firm.com.ua"_s, u"UA000000"_s, u"UA000001"_s, false};
    QStringList seenMarked;
    // Has to be set up before Execute(), which returns only once the dialog is closed.
    WhenModalShown<TEDSMailParam>([&](TEDSMailParam* dialog) {
        // Clears the starting value first, then types the text by key events as a user would. An
        // empty text leaves the box empty.
        auto type = [&](const QString& name, const QString& text) {
            auto* box = dialog->findChild<QLineEdit*>(name);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, text);
        };
        type(u"edEmailAddr"_s, sender);
        type(u"edDuaneMaster"_s, office);
        type(u"edDuaneSlave"_s, additional);
        auto* useSoap = dialog->findChild<QCheckBox*>(u"cbUseSoap"_s);
        // A click toggles the box, so it is made only when the state has to change. It is aimed
        // near the left edge, where the indicator is, since the middle of a wide check box may lie
        // beyond its label.
        if (useSoap->isChecked() != web)
            QTest::mouseClick(useSoap, Qt::LeftButton, {}, QPoint(4, useSoap->height() / 2));
        // The marks are read before OK is clicked, while the dialog is still open. They are
        // collected in this fixed order, so the marked column must list the boxes in the same
        // order.
        for (const QString& name : {u"edEmailAddr"_s, u"edDuaneMaster"_s, u"edDuaneSlave"_s}) {
            if (dialog->findChild<QAction*>(name + u"Error"_s)->isVisible())
                seenMarked << name;
        }
        auto* ok = dialog->findChild<QPushButton*>(u"btnOk"_s);
        // OK stays enabled for rows that will be refused too; the refusal comes from the click.
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    const bool result = TEDSMailParam::Execute(nullptr, values, true);
    QCOMPARE(seenMarked, marked);
    QCOMPARE(result, accepted);
    if (accepted) {
        QCOMPARE(values.senderAddress, sender);
        QCOMPARE(values.duaneCode, office);
        QCOMPARE(values.addDuaneCode, additional);
        QCOMPARE(values.useSoap, web);
    } else {
        // A refused dialog must leave the caller's values as they were.
        QCOMPARE(values.senderAddress, u"old@firm.com.ua"_s);
    }
}

void TstEdsMailParam::escapeCancels()
{
    TEDSMailParamValues values{u"old@firm.com.ua"_s, u"UA100000"_s, u"UA100010"_s, true};
    WhenModalShown<TEDSMailParam>([](TEDSMailParam* dialog) {
        // Something is typed first, so the unchanged code below shows that Escape dropped the
        // edit.
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"edDuaneSlave"_s), u"99"_s);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!TEDSMailParam::Execute(nullptr, values, true));
    QCOMPARE(values.addDuaneCode, u"UA100010"_s);
}

void TstEdsMailParam::keysMoveBetweenBoxes()
{
    // Built and shown directly instead of through Execute(), so the test can go on sending keys
    // and reading the focus.
    TEDSMailParam dialog({u"a@firm.com.ua"_s, {}, {}, false}, true, nullptr);
    dialog.show();
    // focusWidget() follows the active window, so the checks would fail before the dialog is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* sender = dialog.findChild<QLineEdit*>(u"edEmailAddr"_s);
    auto* office = dialog.findChild<QLineEdit*>(u"edDuaneMaster"_s);
    auto* additional = dialog.findChild<QLineEdit*>(u"edDuaneSlave"_s);
    sender->setFocus();
    QTest::keyClick(sender, Qt::Key_Up); // the sender box keeps Up
    QCOMPARE(QApplication::focusWidget(), sender);
    QTest::keyClick(sender, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), office);
    // Page Down and Page Up move the focus as well, and Up works in the office box although the
    // sender box ignores it.
    QTest::keyClick(office, Qt::Key_PageDown);
    QCOMPARE(QApplication::focusWidget(), additional);
    QTest::keyClick(additional, Qt::Key_PageUp);
    QCOMPARE(QApplication::focusWidget(), office);
    QTest::keyClick(office, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), sender);
    QVERIFY(dialog.isVisible()); // Enter moved on, it did not confirm
}

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstEdsMailParam)
#include "tst_edsmailparam.moc"
