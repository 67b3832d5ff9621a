#pragma once

#include <QString>
#include <QStringList>

// The customs mailboxes configured at build time (resource "config/dmsumail.txt").
QStringList CustomsMailboxes();

// One of them at random; empty when none is configured.
QString PickCustomsMailbox();
