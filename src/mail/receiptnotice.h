#pragma once

#include <QString>

struct TMailParams;

// Tells a customs sender that its message was received and handled. Errors are ignored.
void SendReceiptNotice(const TMailParams& params, const QString& body, const QString& recipient);
