#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// What a file dialog starts with.
struct TFileChoice
{
    QString caption;
    QString folder;        // the folder it opens in
    QString fileName;      // proposed name (save dialogs)
    QString filter;        // Qt filter text: "Name (*.ext);;Other (*.*)"
    QString defaultSuffix; // without the dot
};

// Asks for a file to write; empty when the user cancelled.
QString ChooseSaveFile(QWidget* parent, const TFileChoice& choice);
// Asks for existing files to read (one unless `multiple`); empty when the user cancelled.
QStringList ChooseOpenFiles(QWidget* parent, const TFileChoice& choice, bool multiple);

// For tests: the next file dialog returns these paths at once without showing anything
// (an empty list is a cancel).
void SetNextFileChoice(std::optional<QStringList> paths);
// For tests: what the last file dialog was asked to start with.
TFileChoice LastFileChoice();
