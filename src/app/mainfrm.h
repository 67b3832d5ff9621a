#pragma once

#include <QMainWindow>

// The program's main window.
class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void FocusField(QObject* control);
};
