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

    QString Caption() const;
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* FItems;
    QLabel* FCaption;
    QWidget* FSmallColumn = nullptr;
};
