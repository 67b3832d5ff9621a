#pragma once

#include <QStyledItemDelegate>

class TfrmFreeInfo;

// Cell editors by column kind (text, long text, number, text with a directory button, check
// box, date) and the highlight of the searched text.
class TFreeDirDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TFreeDirDelegate(TfrmFreeInfo* form);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const struct TDirColumn* columnOf(const QModelIndex& index) const;

    TfrmFreeInfo* FForm;
};
