#pragma once

#include <QWidget>

class QButtonGroup;
class QVBoxLayout;

// A column of radio buttons with a value each; the chosen item is read as an index or a value.
class TRadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& objectName, QWidget* parent = nullptr);

    void SetItems(const QStringList& captions, const QList<int>& values);
    // Renames the items, keeping their values and the choice.
    void SetCaptions(const QStringList& captions);
    QStringList Captions() const;

    int ItemIndex() const; // -1 when nothing is chosen
    void SetItemIndex(int index);
    int Value() const; // 0 when nothing is chosen
    // False for a value no item has; the choice stays then.
    bool SetValue(int value);

Q_SIGNALS:
    void changed();

private:
    QButtonGroup* FButtons;
    QVBoxLayout* FLayout;
    QList<int> FValues;
};
