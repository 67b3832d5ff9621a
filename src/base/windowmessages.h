#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

// Messages between the program's windows. The numbers are fixed; each is a custom event
// type whose number is the message number.
enum WindowMessage : int
{
    WM_FOCUSCONTROL = 1025,
    WM_DIRRESULT = 2229,
    WM_LOCATECERT = 2236,
    WM_FOCUSFIELD = 2238,
    WM_LISTREADY = 2239,
    WM_SETDOCSTEXT = 2324,
    WM_DOCSCHANGED = 2325,
    WM_MAILFILES = 2339,
    WM_DEFERREDINIT = 2340,
};

// One window message: a control (when the message concerns one), two integer parameters
// and a text payload.
class TWindowMessage : public QEvent
{
public:
    explicit TWindowMessage(WindowMessage message, QObject* control = nullptr, qint64 wParam = 0,
                            qint64 lParam = 0, QString text = {})
        : QEvent(QEvent::Type(message)), control(control), wParam(wParam), lParam(lParam),
          text(std::move(text))
    {}

    WindowMessage message() const { return WindowMessage(type()); }

    QPointer<QObject> control;
    qint64 wParam;
    qint64 lParam;
    QString text;
};

// Posted: runs from the event loop in posting order. Sent: handled before the call returns.
void PostWindowMessage(QObject* receiver, WindowMessage message, QObject* control = nullptr,
                       qint64 wParam = 0, qint64 lParam = 0, const QString& text = {});
bool SendWindowMessage(QObject* receiver, WindowMessage message, QObject* control = nullptr,
                       qint64 wParam = 0, qint64 lParam = 0, const QString& text = {});
