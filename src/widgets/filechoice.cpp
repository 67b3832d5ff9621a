/*
 * Asks for file names through Qt's dialogs, unless an answer was set beforehand. Both choosers
 * first go through takeNextChoice, which records the request and hands over the waiting answer; a
 * dialog is built only when there is none. The answer and the last request are shared by the save
 * and open choosers.
 */
#include "filechoice.h"

#include <QFileDialog>

namespace {

std::optional<QStringList> nextChoice;
TFileChoice lastChoice;

std::optional<QStringList> takeNextChoice(const TFileChoice& choice)
{
    lastChoice = choice;
    // Taking the answer also clears it, so it serves one call. An empty list still counts as an
    // answer and reads as a cancel.
    return std::exchange(nextChoice, std::nullopt);
}

void prepare(QFileDialog& dialog, const TFileChoice& choice)
{
    dialog.setWindowTitle(choice.caption);
    dialog.setDirectory(choice.folder);
    dialog.setNameFilter(choice.filter);
    if (!choice.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(choice.defaultSuffix);
}

} // namespace

QString ChooseSaveFile(QWidget* parent, const TFileChoice& choice)
{
    if (const std::optional<QStringList> answer = takeNextChoice(choice))
        return answer->value(0);
    QFileDialog dialog(parent);
    prepare(dialog, choice);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type the name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!choice.fileName.isEmpty())
        dialog.selectFile(choice.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QStringList ChooseOpenFiles(QWidget* parent, const TFileChoice& choice, bool multiple)
{
    if (std::optional<QStringList> answer = takeNextChoice(choice))
        return multiple ? *answer : answer->mid(0, 1);
    QFileDialog dialog(parent);
    prepare(dialog, choice);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void SetNextFileChoice(std::optional<QStringList> paths)
{
    nextChoice = std::move(paths);
}

TFileChoice LastFileChoice()
{
    return lastChoice;
}
