#pragma once

#include "mailparams.h"

#include <QString>
#include <QStringList>

class TXmlIniFile;

// The main window's own values kept in the "main" section, besides the mail parameters.
// The window copies its controls into this record before saving and from it after loading.
struct TMainWindowSettings
{
    int currentLanguage = 1058;
    int currentZoom = 50; // editor zoom track bar position, 50..150
    int printBlank = 3;   // print mode
    int zoomPage = 0;     // preview zoom combo index (0 fit page, 1 fit width)
    int pages = 1;        // 1 one page, 2 two pages
    int grid = 0;         // scale grid shown
    int cursor = 1;       // 1 magnifier, 2 hand
    int marginTop = 10;
    int marginRight = 10;
    int marginBottom = 10;
    int marginLeft = 10;
    QString appSkinName = QStringLiteral("Office2010Silver");
    QString imfxPath; // written only when not empty, never read
};

// Applies the stored "name=value" lines of the "main" section to the record and the mail
// parameters, names compared ignoring case, in stored order; unknown names are ignored.
// Protected passwords are unprotected here; one that does not unseal is left empty and
// listed with its stored text in mail.UnreadablePasswords, which the save writes back as
// it was until a password is typed again.
void ReadMainSettingsLines(const QStringList& lines, TMainWindowSettings& window,
                           TMailParams& mail);

// The names ReadMainSettingsLines takes, as they are spelt in the file.
QStringList MainSettingNames();

// The "main" section's lines in their fixed order (passwords protected, one customs mailbox
// picked from the configured list for "DMSUMail"). Lines with blank values are kept here;
// the settings store leaves them out.
QStringList BuildMainSettingsLines(const TMainWindowSettings& window, const TMailParams& mail);

// "EdsSettings"/"LibraryPath": read on the first show (empty or missing folder gives the
// default library folder), written at shutdown when it names an existing folder, else deleted.
QString ReadEdsLibraryPath(const TXmlIniFile& ini);
void WriteEdsLibraryPath(TXmlIniFile& ini, const QString& path);
