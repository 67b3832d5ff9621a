// Every control of every page is reached with Tab (Ctrl+Tab leaves a grid or text box that
// takes Tab itself), so a user never needs the mouse to get somewhere.
#include "programfixture.h"
#include "widgets/showerrors.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// TabFocus is one bit of the policy, so StrongFocus and WheelFocus pass and ClickFocus does not. A
// widget with a focus proxy is left out because its focus goes to the proxy, which is judged on
// its own.
bool takesTab(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible() &&
           widget->isEnabled();
}

// Walks up the parents and prepends each name, leaving out the root. An unnamed widget shows as
// its class, so a line edit in a box named "box" gives "box/QLineEdit".
QString pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList path;
    for (const QWidget* part = widget; part && part != root; part = part->parentWidget())
        path.prepend(part->objectName().isEmpty()
                         ? QString::fromLatin1(part->metaObject()->className())
                         : part->objectName());
    return path.join(u'/');
}

// The controls of the page that a walk round the Tab chain of its window never reaches.
QStringList unreachedControls(QWidget* page)
{
    QList<QWidget*> expected;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (takesTab(widget))
            expected << widget;
    }
    // Returned as a failure text, because an empty list would let a page with no usable controls
    // pass.
    if (expected.isEmpty())
        return {u"<no control takes the focus>"_s};
    QSet<QWidget*> reached;
    QWidget* start = expected.front();
    start->setFocus(Qt::TabFocusReason);
    QWidget* current = QApplication::focusWidget();
    // The limit ends a walk that falls into a ring without the start, such as start, a, b, a, b.
    // With no focus widget at all the loop does not run, and the expected controls are reported as
    // unreached.
    for (int step = 0; step < 2000 && current; ++step) {
        // The ancestors count as reached too, so a compound control passes when the focus lands on
        // a child inside it.
        for (QWidget* w = current; w; w = w->parentWidget())
            reached.insert(w);
        // A date box walks its day, month and year first.
        QWidget* next = current;
        // Going from day to month to year and out takes three Tabs while the focus widget stays
        // the same for the first two. Four tries cover that with one to spare.
        for (int inside = 0; inside < 4 && next == current; ++inside) {
            QTest::keyClick(current, Qt::Key_Tab);
            next = QApplication::focusWidget();
        }
        if (next == current) {
            QTest::keyClick(current, Qt::Key_Tab, Qt::ControlModifier);
            next = QApplication::focusWidget();
        }
        // Back at the start the ring is closed. If even Ctrl+Tab did not move the focus the walk
        // is stuck, and whatever lies beyond is reported.
        if (next == start || next == current)
            break;
        current = next;
    }
    QStringList unreached;
    // Tab enters a radio group at its checked button; the arrows choose within it.
    const auto groupReached = [&](QWidget* widget) {
        if (!qobject_cast<QRadioButton*>(widget))
            return false;
        // Only direct children of the same parent count as the group, so a reached button in
        // another box does not excuse this one.
        for (QRadioButton* other :
             widget->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
            if (reached.contains(other))
                return true;
        }
        return false;
    };
    for (QWidget* widget : expected) {
        if (!reached.contains(widget) && !groupReached(widget))
            unreached << pathOf(widget, page);
    }
    return unreached;
}

} // namespace

class TestTabChain : public QObject
{
    Q_OBJECT

private:
    // One running program serves all the page checks. They leave by way of the list tab, so the
    // next one starts from a known page.
    TStartedProgram program;
    TMainFrm* frm = nullptr;

    // A failed QVERIFY2 returns from this helper only. The failure is recorded, and the calling
    // slot still goes on to its last click back to the list.
    void checkPage()
    {
        QWidget* page = Ui(frm).pages->currentWidget();
        const QStringList unreached = unreachedControls(page);
        QVERIFY2(unreached.isEmpty(),
                 qPrintable(u"not reached with Tab:\n"_s + unreached.join(u'\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(program.start());
        frm = program.frm;
        QTRY_VERIFY(Ui(frm).RegisterView);
        QVERIFY(Ui(frm).CertPage);
    }

    void cleanupTestCase() { program.stop(); }

    void registerPage()
    {
        ClickTab(frm, Ui(frm).ribList);
        checkPage();
    }

    void editorPage()
    {
        ClickTab(frm, Ui(frm).ribList);
        ClickRibbonButton(frm, u"btnNewCert"_s);
        // checkPage takes whichever page is current, so the switch has to be complete before it is
        // called.
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).EditPage);
        checkPage();
        ClickTab(frm, Ui(frm).ribList);
    }

    void printPage()
    {
        ClickTab(frm, Ui(frm).ribList);
        QVERIFY(AddCertificate(frm, 1));
        ClickTab(frm, Ui(frm).ribPrint);
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Ui(frm).PrintPage);
        checkPage();
        ClickTab(frm, Ui(frm).ribList);
    }

    void settingsPage()
    {
        ClickRibbonButton(frm, u"btnSettings"_s);
        QTRY_COMPARE(Ui(frm).pages->currentWidget(), Part(frm, u"SettingsPage"_s));
        checkPage();
        ClickTab(frm, Ui(frm).ribList);
    }
};

QTEST_MAIN(TestTabChain)
#include "tst_tabchain.moc"
