#include "sendprogress.h"

#include "base/langtext.h"
#include "settings/mailparams.h"
#include "widgets/progressrun.h"

#include <QApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

TSendOutcome SendWithProgress(QWidget* parent, TDbDatabase& db, TSendContext& context,
                              const TSendRequest& request)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const TPrepareResult prepared = PrepareSend(context, request);
    QApplication::restoreOverrideCursor();
    if (!prepared.prepared)
        return prepared.failure;
    const TPreparedSend& package = *prepared.prepared;
    const TMailParams params = context.params;
    const QString where =
        package.useWeb ? PickLangText(u"веб-сервис таможни|веб-сервіс митниці") : params.SmtpServer;
    const QString text = PickLangText(u"Отправка %1 на %2…|Відправлення %1 на %2…")
                             .arg(QFileInfo(package.packagePath).fileName(), where);
    TSendOutcome delivered;
    RunWithProgress(parent, text, [&](const std::shared_ptr<std::atomic<bool>>& cancel) {
        delivered = DeliverPackage(package, params, cancel);
    });
    return FinishSend(db, package, std::move(delivered));
}
