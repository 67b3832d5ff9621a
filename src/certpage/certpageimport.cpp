// The editor page's side of the goods import window: it opens the window for the
// certificate on the page and closes it when the page takes another one.
#include "certeditpage.h"

#include "spreadsheet/frmloadinvoice.h"

#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tickets are unique in the process, so a window never matches another page's certificate.
qint64 NextTicket = 0;

} // namespace

void TCertEditPage::openGoodsImport(int zoomPercent, const QRect& placement)
{
    if (FCertificateTicket == 0)
        FCertificateTicket = ++NextTicket;
    const auto* number = qobject_cast<QLineEdit*>(FEditors.value(u"ed_cor_number"_s));
    const QString text = number ? number->text().trimmed() : QString();
    const TImportTarget target{FCertificateTicket,
                               text.isEmpty()
                                   ? u"новый сертификат|новий сертифікат"_s
                                   : u"сертификат № %1|сертифікат № %1"_s.replace(u"%1"_s, text)};
    FImportWindow = OpenGoodsImport(this, zoomPercent, placement, target);
}

void TCertEditPage::leaveCertificate()
{
    FCertificateTicket = ++NextTicket;
    if (auto* window = qobject_cast<TfrmLoadInvoice*>(FImportWindow.data()))
        window->certificateLeft();
    FImportWindow = nullptr;
}
