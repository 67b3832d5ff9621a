#pragma once

#include <QFrame>
#include <QIcon>

class QHBoxLayout;
class QLabel;
class TRibbonButton;

// A captioned group of a ribbon tab: large buttons side by side (or columns of small ones)
// above the group's caption.
class TRibbonGroup : public QFrame
{
    Q_OBJECT
public:
    explicit TRibbonGroup(const QString& objectName, QWidget* parent = nullptr);

    TRibbonButton* AddLargeButton(const QString& objectName, const QIcon& icon);
    // Small buttons stack three to a column.
    TRibbonButton* AddSmallButton(const QString& objectName, const QIcon& icon);
    void AddWidget(QWidget* widget);
    // Rows of icon-only buttons and boxes (the caption goes to the tooltip), as a ribbon's
    // font and paragraph groups: NextRow starts the next row of the current block.
    TRibbonButton* AddRowButton(const QString& objectName, const QIcon& icon);
    void AddRowWidget(QWidget* widget);
    void NextRow();
    // The small button beside the caption that opens the group's dialog.
    TRibbonButton* AddLauncher(const QString& objectName, const QIcon& icon);

    QString Caption() const;
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* FItems;
    QLabel* FCaption;
    QWidget* FSmallColumn = nullptr;
    QWidget* FRows = nullptr;
    QHBoxLayout* FRow = nullptr;
    QHBoxLayout* FCaptionRow = nullptr;
};
