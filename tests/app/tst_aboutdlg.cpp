// The splash and About window.
#include "app/aboutdlg.h"
#include "base/windowmessages.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An owner that notes the window messages it gets.
class TOwner : public QWidget
{
public:
    QList<qint64> listReady;
    QLabel* status = nullptr;
    QStringList statusWhileBinding; // the splash's status line when told to bind

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_LISTREADY)) {
            listReady.append(static_cast<TWindowMessage*>(event)->wParam);
            if (status)
                statusWhileBinding << status->text();
            return true;
        }
        return QWidget::event(event);
    }
};

} // namespace

class TestAboutDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsVersionWithoutItsLastPart()
    {
        TAboutDlg about(false, nullptr);
        QVERIFY(about.lblVersion->text().startsWith(u"Версія: "_s));
        const QString version = TAboutDlg::VersionText();
        QVERIFY(!version.isEmpty());
        QCOMPARE(version.count(u'.'), 2); // "major.minor.patch" of a four-part file version
        QVERIFY(about.lblVersion->text().endsWith(version));
        QVERIFY(about.lblLink->openExternalLinks());
    }

    // The build's address is a link; a build without one shows no line for it.
    void webAddressIsShownOnlyWhenSet()
    {
        TAboutDlg about(false, nullptr);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        about.ShowWebAddress(u"https://plemo.example/eur1"_s);
        QVERIFY(about.lblLink->isVisible());
        QCOMPARE(about.lblLink->text(),
                 u"<a href=\"https://plemo.example/eur1\">https://plemo.example/eur1</a>"_s);
        about.ShowWebAddress(QString());
        QVERIFY(!about.lblLink->isVisible());
    }

    void splashBindsTheListOnceAndClosesItself()
    {
        TOwner owner;
        owner.show();
        TAboutDlg splash(true, &owner);
        owner.status = splash.lblStatus;
        splash.show();
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(owner.listReady, QList<qint64>{0});
        QVERIFY(splash.Elapsed() > 2400);
        // While the register is bound (its first opening makes the search index) the splash
        // says so, in the interface language; afterwards the line is empty again.
        QCOMPARE(owner.statusWhileBinding,
                 QStringList{u"Підготовка пошукового покажчика реєстру…"_s});
        QVERIFY(splash.lblStatus->text().isEmpty());
    }

    void splashIgnoresClicksButNotEscape()
    {
        TOwner owner;
        TAboutDlg splash(true, &owner);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QTest::mouseClick(&splash, Qt::LeftButton);
        QVERIFY(splash.isVisible());
        QTest::keyClick(&splash, Qt::Key_Escape);
        QVERIFY(!splash.isVisible());
    }

    void aboutClosesOnAClick()
    {
        TAboutDlg about(false, nullptr);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The click goes to the logo, a child widget, so a click there has to close the dialog
        // too.
        QTest::mouseClick(about.imgLogo, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
