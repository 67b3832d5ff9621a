// The parameters page's secure-connection boxes. New settings speak TLS; turning it off is
// asked for, and the page shows it while it is off. A password never goes without TLS to
// another machine anyway: the connection refuses to send it.
#include "settingspage.h"

#include "base/langtext.h"
#include "widgets/messageboxdlg.h"

#include <QCheckBox>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

QLabel* TSettingsPage::createTlsGuard()
{
    lblTlsOff = new QLabel(this);
    lblTlsOff->setObjectName(u"lblTlsOff"_s);
    lblTlsOff->setWordWrap(true);
    lblTlsOff->setStyleSheet(u"QLabel { color: #b00000; font-weight: bold; }"_s);
    lblTlsOff->setVisible(false);
    connect(cbSSLsmtp, &QCheckBox::clicked, this,
            [this](bool checked) { secureBoxClicked(cbSSLsmtp, checked); });
    connect(cbSSLpop3, &QCheckBox::clicked, this,
            [this](bool checked) { secureBoxClicked(cbSSLpop3, checked); });
    return lblTlsOff;
}

void TSettingsPage::retranslateTlsGuard()
{
    lblTlsOff->setText(PickLangText(
        u"Безопасное соединение выключено: письма и пароли идут по сети открыто. Пароль "
        u"отправляется без TLS только на этот компьютер.|Безпечне з'єднання вимкнено: листи "
        u"та паролі йдуть мережею відкрито. Пароль надсилається без TLS лише на цей комп'ютер."));
}

void TSettingsPage::secureBoxClicked(QCheckBox* box, bool checked)
{
    if (!checked) {
        const int answer = ShowMessageDlg(
            PickLangText(u"Без безопасного соединения письма и пароли можно прочитать в сети. "
                         u"Выключить его?|Без безпечного з'єднання листи та паролі можна "
                         u"прочитати в мережі. Вимкнути його?"),
            PickLangText(u"Предупреждение|Попередження"), 0, false, MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES)
            box->setChecked(true);
    }
    showTlsWarning();
}

void TSettingsPage::showTlsWarning()
{
    lblTlsOff->setVisible(!cbSSLsmtp->isChecked() || !cbSSLpop3->isChecked());
}
