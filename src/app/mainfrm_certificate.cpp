// The editor page's part in the main window. For now only the frame's share: the window's
// mode and the change flags; the certificate editor adds the loading and saving.
#include "mainfrm.h"

void TMainFrm::PrepareNewCertificate()
{
    cor_id = 0;
    FDataChanged = false;
    FDocImgChanged = false;
    WndState = wsNew;
}

bool TMainFrm::LoadCertificate()
{
    if (!ListTable.isOpen() || ListTable.isEmpty())
        return false;
    cor_id = ListTable.field(u"cor_id").toInt();
    FDataChanged = false;
    WndState = wsEdit;
    return true;
}

bool TMainFrm::SaveCertificate(bool /*closing*/)
{
    FDataChanged = false;
    FDocImgChanged = false;
    if (WndState == wsNew)
        WndState = wsEdit;
    return true;
}

void TMainFrm::ResetChangeFlags()
{
    FEditChangeCount = 0;
    FGridChange = false;
    FEditChange = false;
    FDataChanged = false;
    FDocImgChanged = false;
}
