#pragma once

#include <QString>

// How the save and open dialogs for package files start: their filter (current language),
// default extension and folder.
struct TPackageDialogSetup
{
    QString filter;
    QString defaultSuffix;
    QString folder;
};

// The IMFX files setting is the folder; when it is empty or names no existing folder, it is
// first set to the user's documents folder.
TPackageDialogSetup PreparePackageDialog();

// After a file was chosen: the IMFX files setting becomes the file's folder.
void RememberPackageFolder(const QString& chosenFile);

// The texts the package commands show, in the current language.
QString ExportDoneText(const QString& path);
QString ExportFailedText(const QString& error);
QString ImportDoneText(const QString& path);
inline const QString PackageCaption = QStringLiteral("Электронная копия|Електронна копія");
