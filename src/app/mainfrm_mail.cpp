// The register's mail commands.
#include "mainfrm.h"

#include "mail/frmimportmanager.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"
#include "widgets/ribbon.h"

#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

void TMainFrm::bindMailCommands()
{
    for (QToolButton* button : rib->findChildren<QToolButton*>(u"btnMailList"_s))
        connect(button, &QToolButton::clicked, this, &TMainFrm::btnMailListClick);
}

void TMainFrm::btnMailListClick()
{
    TfrmImportManager::Execute(dmRemote().GetDatabase(CertDataAlias), this);
}
