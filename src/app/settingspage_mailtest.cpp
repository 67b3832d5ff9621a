// The parameters page's test of the incoming mail server.
#include "settingspage.h"

#include "base/langtext.h"
#include "mail/mailbox.h"
#include "settings/mailparams.h"
#include "widgets/messageboxdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TIncomingTestResult
{
    bool ok = false;
    QString error;
};

} // namespace

TMailboxAccount TSettingsPage::incomingAccountFromBoxes() const
{
    TMailboxAccount account;
    account.kind = cmbProtokol->currentIndex() == 1 ? TMailboxAccount::Kind::Imap
                                                    : TMailboxAccount::Kind::Pop3;
    account.server = edPOP3server->text().trimmed();
    bool number = false;
    const int port = edPOP3port->text().trimmed().toInt(&number);
    account.port = number && port > 0 && port < 65536 ? port : 0;
    account.user = edPOP3user->text();
    account.password = edPOP3pswd->text();
    account.ssl = cbSSLpop3->isChecked();
    account.caFile = MailParams().TlsCaFile;
    return account;
}

void TSettingsPage::btnPOP3testClick()
{
    const TMailboxAccount account = incomingAccountFromBoxes();
    // The connection may take its time-out: it runs beside the window, which waits busy.
    btnPOP3test->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto result = std::make_shared<TIncomingTestResult>();
    QThread* worker =
        QThread::create([account, result] { result->ok = TestIncoming(account, &result->error); });
    // The cursor comes back even when the page is gone by then.
    connect(worker, &QThread::finished, worker, [worker] {
        QApplication::restoreOverrideCursor();
        worker->deleteLater();
    });
    connect(worker, &QThread::finished, this, [this, account, result] {
        btnPOP3test->setEnabled(true);
        const QString caption =
            PickLangText(u"Тест подключения к серверу %1|Тест підключення до серверу %1")
                .arg(account.server);
        if (result->ok)
            ShowMessageDlg(PickLangText(u"Указанные параметры соединения можно сохранить.|"
                                        u"Зазначені параметри з'єднання можна зберегти."),
                           caption, 0, false, MB_OK | MB_ICONINFORMATION);
        else
            ShowMessageDlg(PickLangText(u"Ошибка соединения с сервером\r\n%1|Помилка з'єднання з "
                                        u"сервером\r\n%1")
                               .arg(result->error),
                           caption, 0, false, MB_OK | MB_ICONSTOP);
        Q_EMIT incomingTestFinished(result->ok);
    });
    worker->start();
}
