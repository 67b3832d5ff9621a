#pragma once

#include <QStyledItemDelegate>
#include <QValidator>

#include <functional>

// The role of the scheme tree's caption column that holds the item number (1 to 8).
constexpr int SchemeItemNumberRole = Qt::UserRole + 1;

// Keeps what the tree accepts: digits and letters, shown in capitals.
class TTypedValueValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The editors of the scheme tree's value column: a spinner for rows, a text box for cells,
// the list of the sheet's columns for columns. What the user typed goes to `commit`.
class TSchemeValueDelegate : public QStyledItemDelegate
{
public:
    std::function<QWidget*(int number, QWidget* parent)> create;
    std::function<void(int number, const QString& text)> commit;

    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override;
};
