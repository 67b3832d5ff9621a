#pragma once

#include "errorlist.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Lists the fields that are not filled and asks a question; Enter or a double click on an
// entry asks the owner window to focus that entry's field.
class TfrmShowErrors : public QDialog
{
    Q_OBJECT
public:
    TfrmShowErrors(QObject* owner, const QString& question, const TErrorList& errors,
                   QWidget* parent = nullptr);

    // For tests: the next ShowErrorList returns this at once without showing anything.
    static void SetNextAnswer(std::optional<bool> answer);
    // For tests: how many times a list was asked about since the program started.
    static int TimesAsked();

    QLabel* TopLabel;
    QTableView* ErrGrid;
    QLabel* BottomLabel;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void jumpTo(int row);
    void scaleByDocsZoom();

    QPointer<QObject> FOwnerHandle;
    TErrorList ErrList;
    QStandardItemModel* FModel;
};

// True when the user answered OK (Yes).
bool ShowErrorList(QObject* owner, const QString& question, const TErrorList& errors);
