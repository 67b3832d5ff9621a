/*
 * Runs one delivery from the command line: it parses the arguments, loads the stored settings into
 * the shared MailParams(), fills a request from them and hands it to SendCertificate together with
 * a signing callback. The settings must be loaded before the request is filled, because the sender
 * address and the codes come from MailParams(). Wrong arguments return 2 before any setting is
 * read, while an incomplete request or a failed delivery returns 1.
 */
#include "sendcommand.h"

#include "storedsettings.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "mail/sendcertificate.h"
#include "packages/imfximagedocuments.h"
#include "settings/commonsettings.h"
#include "settings/mailparams.h"
#include "settings/mainsettings.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The settings the program reads at start-up that sending depends on.
void loadSettings()
{
    // The mail parameters land in MailParams() as a side effect; the returned window settings give
    // the language of the messages printed later.
    UseStoredLanguage(ReadStoredMainSettings(MailParams()));
    ReadCommonSettings(TXmlIniFile());
}

} // namespace

int SendCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Zero doubles as "no id yet": "12 --web" is accepted in either order, while "12 13" returns
    // 2.
    qint64 corId = 0;
    bool web = false;
    for (const QString& arg : args) {
        if (arg == u"--web"_s)
            web = true;
        else if (corId == 0)
            corId = arg.toLongLong();
        else
            return 2;
    }
    if (corId <= 0)
        return 2;
    loadSettings();
    TMailParams& params = MailParams();
    TSendRequest request;
    request.corId = corId;
    request.senderAddress = params.SmtpMailAddr;
    request.duaneCode = params.DuaneCode;
    request.addDuaneCode = params.AddDuaneCode;
    request.useWeb = web;
    if (!IsSendRequestComplete(request)) {
        // Each missing value is named by the setting that gives it.
        QStringList missing;
        // With --web a missing sender address is not reported.
        if (request.senderAddress.isEmpty() && !request.useWeb)
            missing << u"main SmtpMailAddr"_s;
        if (request.addDuaneCode.isEmpty())
            missing << u"main AddDuaneCode"_s;
        err << "plemoctl: "
            << PickLangText(u"Не заданы адрес отправителя или дополнительный код таможни:|Не "
                            u"задано адресу відправника або додатковий код митниці:"_s)
            << ' ' << missing.join(u", "_s) << " (plemoctl setting set main KEY VALUE)\n";
        return 1;
    }
    TSigningOperations signing(FindEdsLibraryFolder(EdsLibraryPathSetting()));
    // Set before SendCertificate runs, so a library that fails to load during signing is reported
    // on err.
    signing.setLoadErrorHandler([&err](const QString& text) {
        err << "plemoctl: " << PickLangText(EdsInitErrorText()) << ": " << PickLangText(text)
            << '\n';
    });
    TImfxImageDocuments documents;
    // The callback refers to the local signing object, which therefore has to outlive the context.
    TSendContext context{db,
                         params,
                         documents,
                         [&signing](const QStringList& files, const QString& ext, QString* error) {
                             return signing.SignFiles(files, ext, error);
                         },
                         {}};
    const TSendOutcome outcome = SendCertificate(context, request);
    QTextStream& stream = outcome.delivered ? out : err;
    stream << outcome.title << '\n' << outcome.text << '\n';
    return outcome.delivered ? 0 : 1;
}
