/*
 * Shows a modal list of unfilled fields with a yes/no question below it and turns the user's
 * choice into a bool. ShowErrorList builds the dialog, runs it and maps Accepted to true. Picking
 * an entry goes through jumpTo, which posts a focus request to the owner and then rejects, so it
 * counts as No. A prepared answer in the file-wide nextAnswer bypasses the dialog altogether.
 */
#include "showerrors.h"

#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/windowmessages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Used up by one ShowErrorList call, which resets it; while it is empty, the dialog is shown.
std::optional<bool> nextAnswer;
int timesAsked = 0;
constexpr QSize ClientSize(374, 321);
} // namespace

TfrmShowErrors::TfrmShowErrors(QObject* owner, const QString& question, const TErrorList& errors,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      FOwnerHandle(owner), ErrList(errors)
{
    setObjectName(u"frmShowErrors"_s);
    setWindowTitle(PickLangText(u"Уведомление об ошибках|Повідомлення про помилки"_s));

    TopLabel = new QLabel(
        PickLangText(
            u"Перечисленные ниже поля не заполнены:|Перераховані нижче поля не заповнені:"_s),
        this);
    TopLabel->setObjectName(u"TopLabel"_s);

    FModel = new QStandardItemModel(0, 1, this);
    // Row i of the model is ErrList[i]; jumpTo relies on this, so sorting or filtering the grid
    // would send the user to the wrong field.
    for (const TErrorEntry& entry : ErrList) {
        auto* item = new QStandardItem(entry.text);
        item->setEditable(false);
        FModel->appendRow(item);
    }
    ErrGrid = new QTableView(this);
    ErrGrid->setObjectName(u"ErrGrid"_s);
    ErrGrid->setModel(FModel);
    ErrGrid->horizontalHeader()->hide();
    ErrGrid->verticalHeader()->hide();
    ErrGrid->horizontalHeader()->setStretchLastSection(true);
    ErrGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ErrGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ErrGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ErrGrid->setWordWrap(true);
    ErrGrid->setShowGrid(false);
    ErrGrid->installEventFilter(this);
    connect(ErrGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { jumpTo(index.row()); });

    BottomLabel = new QLabel(PickLangText(question), this);
    BottomLabel->setObjectName(u"BottomLabel"_s);
    BottomLabel->setWordWrap(true);

    btnOK = new QPushButton(PickLangText(u"Да|Так"_s), this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(PickLangText(u"Нет|Ні"_s), this);
    btnCancel->setObjectName(u"btnCancel"_s);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TopLabel);
    layout->addWidget(ErrGrid, 1);
    layout->addWidget(BottomLabel);
    layout->addLayout(buttons);

    scaleByDocsZoom();
    // Centred after scaling, as rect() must have its final size: an unscaled 374 x 321 dialog has
    // its centre at (186, 160), so over an owner centred at (800, 500) it moves to (614, 340).
    if (auto* ownerWidget = qobject_cast<QWidget*>(owner))
        move(ownerWidget->window()->geometry().center() - rect().center());
}

void TfrmShowErrors::scaleByDocsZoom()
{
    // A zoom of zero or less counts as 100. At 200 the font doubles and the dialog becomes 748 x
    // 642.
    const int zoom = DocsZoom() > 0 ? DocsZoom() : 100;
    QFont scaled = font();
    scaled.setPointSizeF(scaled.pointSizeF() * zoom / 100.0);
    setFont(scaled);
    resize(ClientSize * zoom / 100);
}

void TfrmShowErrors::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Row heights depend on where the text wraps, and the constructor runs before the layout has
    // given the grid its width.
    ErrGrid->resizeRowsToContents();
    if (FModel->rowCount() > 0)
        ErrGrid->setCurrentIndex(FModel->index(0, 0));
    ErrGrid->setFocus();
}

bool TfrmShowErrors::eventFilter(QObject* watched, QEvent* event)
{
    // Enter is consumed here; passed on, it would reach the dialog and press the default button
    // btnOK. Down on the last row moves to btnOK: with three entries that is row 2, while rows 0
    // and 1 keep the grid's normal handling.
    if (watched == ErrGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = ErrGrid->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            jumpTo(current.row());
            return true;
        }
        if (key->key() == Qt::Key_Down && current.isValid() &&
            current.row() == FModel->rowCount() - 1) {
            btnOK->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmShowErrors::jumpTo(int row)
{
    // An entry without a control, or a row out of range, just closes the dialog.
    if (row >= 0 && row < ErrList.size() && ErrList[row].control)
        PostWindowMessage(FOwnerHandle, WM_FOCUSFIELD, ErrList[row].control);
    reject();
}

void TfrmShowErrors::SetNextAnswer(std::optional<bool> answer)
{
    nextAnswer = answer;
}

int TfrmShowErrors::TimesAsked()
{
    return timesAsked;
}

bool ShowErrorList(QObject* owner, const QString& question, const TErrorList& errors)
{
    ++timesAsked;
    if (nextAnswer) {
        const bool answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    auto* ownerWidget = qobject_cast<QWidget*>(owner);
    TfrmShowErrors dialog(owner, question, errors, ownerWidget ? ownerWidget->window() : nullptr);
    // Escape and the title bar's close button reject too, so they return false like No.
    return dialog.exec() == QDialog::Accepted;
}
