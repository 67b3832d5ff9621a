#pragma once

#include "storage/serverdiscovery.h"

#include <QDialog>

class QDialogButtonBox;
class QTreeWidget;

// Offers the servers that answered on the network when this computer's own database cannot
// be opened. Anyone on the network can answer, so nothing is used until the user picks one.
class TServerPickDlg : public QDialog
{
    Q_OBJECT
public:
    TServerPickDlg(const QList<TOfferedServer>& servers, QWidget* owner);

    // The row picked, -1 for none.
    int picked() const;

    QTreeWidget* lstServers;
    QDialogButtonBox* buttons;
};

// Shows the dialog for the servers; the index picked, or -1 when the user cancels.
int PickOfferedServer(const QList<TOfferedServer>& servers);
