#pragma once

#include <QString>
#include <QStringList>

// The customs mailboxes configured at build time (resource "config/dmsumail.txt").
QStringList CustomsMailboxes();

// The customs no-reply sender (resource "config/dmsunoreply.txt"); empty when none.
QString CustomsNoReplySender();

// Whose messages the reply import takes: the customs mailboxes, the no-reply sender, then
// the user's own MailTo address when it is not empty and not yet listed.
QStringList AcceptedReplySenders(const QString& mailTo);

// One of them at random; empty when none is configured.
QString PickCustomsMailbox();
