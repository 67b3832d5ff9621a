// The parameters page's tests of the incoming and outgoing mail servers. Each runs beside
// the window, which stays usable; the button waits until the answer is shown.
#include "settingspage.h"

#include "base/langtext.h"
#include "mail/mailbox.h"
#include "mail/smtpsender.h"
#include "settings/mailparams.h"
#include "widgets/messageboxdlg.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Filled by the worker thread and read by the page after the thread has finished, so it needs no
// lock.
struct TIncomingTestResult
{
    bool ok = false;
    QString error;
};

// Runs work on a thread of its own, then done on the page; the cursor comes back even when
// the page is gone by then.
void RunBeside(QObject* page, std::function<void()> work, std::function<void()> done)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QThread* worker = QThread::create(std::move(work));
    QObject::connect(worker, &QThread::finished, worker, [worker] {
        QApplication::restoreOverrideCursor();
        worker->deleteLater();
    });
    QObject::connect(worker, &QThread::finished, page, std::move(done));
    worker->start();
}

} // namespace

void TSettingsPage::btnPOP3testClick()
{
    TMailParams params = MailParams();
    boxesInto(params);
    // The button tests the server whatever way of receiving is chosen.
    params.ReadFromPOP3 = true;
    const TMailboxAccount account = MailboxAccountFrom(params);
    btnPOP3test->setEnabled(false);
    auto result = std::make_shared<TIncomingTestResult>();
    RunBeside(
        this, [account, result] { result->ok = TestIncoming(account, &result->error); },
        [this, account, result] {
            btnPOP3test->setEnabled(true);
            const QString caption =
                PickLangText(u"Тест подключения к серверу %1|Тест підключення до серверу %1")
                    .arg(account.server);
            if (result->ok)
                ShowMessageDlg(PickLangText(u"Указанные параметры соединения можно сохранить.|"
                                            u"Зазначені параметри з'єднання можна зберегти."),
                               caption, 0, false, MB_OK | MB_ICONINFORMATION);
            else
                ShowMessageDlg(PickLangText(u"Ошибка соединения с сервером\r\n%1|Помилка "
                                            u"з'єднання з сервером\r\n%1")
                                   .arg(result->error),
                               caption, 0, false, MB_OK | MB_ICONSTOP);
            Q_EMIT incomingTestFinished(result->ok);
        });
}

void TSettingsPage::btnSMTPTestClick()
{
    TMailParams params = MailParams();
    boxesInto(params);
    TSmtpJob job = SmtpJobFromParams(params);
    job.testOnly = true;
    btnSMTPTest->setEnabled(false);
    auto result = std::make_shared<TSmtpResult>();
    RunBeside(
        this, [job, result] { *result = SendSmtp(job); },
        [this, result] {
            btnSMTPTest->setEnabled(true);
            ShowMessageDlg(result->text, result->title, 0, false,
                           MB_OK | (result->sent ? MB_ICONINFORMATION : MB_ICONSTOP));
            Q_EMIT smtpTestFinished(result->sent);
        });
}
