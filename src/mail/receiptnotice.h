#pragma once

#include "mail/netlimits.h"

#include <QString>

struct TMailParams;

// Tells a customs sender that its message was received and handled. Errors are ignored; the
// cancel flag stops it.
void SendReceiptNotice(const TMailParams& params, const QString& body, const QString& recipient,
                       const TCancelFlag& cancel = {});
