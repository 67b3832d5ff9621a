#pragma once

#include <QToolButton>

// A ribbon button. Large buttons break a long caption over two lines under the icon, as
// a ribbon does, instead of eliding it.
class TRibbonButton : public QToolButton
{
    Q_OBJECT
public:
    TRibbonButton(const QString& objectName, bool large, QWidget* parent);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    // The caption with the space nearest its middle turned into a line break.
    static QString TwoLines(const QString& caption);

private:
    QString FCaption;
    bool FLarge;
};
