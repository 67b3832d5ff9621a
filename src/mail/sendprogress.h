#pragma once

#include "mail/sendcertificate.h"

class QWidget;

// The send command in the window: the package is made on this thread, delivered beside it
// with a progress dialog whose Cancel stops the delivery (the package then stays in its
// folder, nothing is archived), and archived here once delivered.
TSendOutcome SendWithProgress(QWidget* parent, TDbDatabase& db, TSendContext& context,
                              const TSendRequest& request);
