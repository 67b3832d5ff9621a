#include "receiptnotice.h"

#include "settings/mailparams.h"

// Not built yet: no notice is sent.
void SendReceiptNotice(const TMailParams&, const QString&, const QString&) {}
