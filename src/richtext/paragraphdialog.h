#pragma once

#include <QDialog>
#include <QTextBlockFormat>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// The paragraph dialog: alignment, indents in centimetres, spacing before and after in
// points and the line spacing of the caret's paragraphs.
class TParagraphDialog : public QDialog
{
    Q_OBJECT
public:
    TParagraphDialog(const QTextBlockFormat& format, QWidget* parent = nullptr);

    // The dialog's values as a format to merge into the paragraphs (layout pixels).
    QTextBlockFormat Format() const;

private:
    QComboBox* FAlignment;
    QDoubleSpinBox* FLeft;
    QDoubleSpinBox* FRight;
    QDoubleSpinBox* FFirstLine;
    QDoubleSpinBox* FBefore;
    QDoubleSpinBox* FAfter;
    QComboBox* FSpacing;
    QSpinBox* FPercent;
};
