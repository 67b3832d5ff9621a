#include "receiptnotice.h"

#include "base/langtext.h"
#include "settings/mailparams.h"
#include "smtpsender.h"

void SendReceiptNotice(const TMailParams& params, const QString& body, const QString& recipient,
                       const TCancelFlag& cancel)
{
    TSmtpJob job = SmtpJobFromParams(params);
    job.limits.cancel = cancel;
    job.subject = PickLangText(u"Уведомление о получении|Повідомлення про отримання");
    job.recipient = recipient;
    job.body = body;
    // A notice that does not go out changes nothing for the user: the result is dropped.
    SendSmtp(job);
}
