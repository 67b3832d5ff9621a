/*
 * Delivers window messages as Qt events, queued or at once; without a receiver nothing is sent.
 */
#include "windowmessages.h"

#include <QCoreApplication>

void PostWindowMessage(QObject* receiver, WindowMessage message, QObject* control, qint64 wParam,
                       qint64 lParam, const QString& text)
{
    // The event is made on the heap because postEvent takes ownership and deletes it after
    // delivery.
    if (receiver)
        QCoreApplication::postEvent(receiver,
                                    new TWindowMessage(message, control, wParam, lParam, text));
}

bool SendWindowMessage(QObject* receiver, WindowMessage message, QObject* control, qint64 wParam,
                       qint64 lParam, const QString& text)
{
    if (!receiver)
        return false;
    // sendEvent does not take ownership, so the event can live on the stack; the receiver must
    // belong to the calling thread.
    TWindowMessage event(message, control, wParam, lParam, text);
    return QCoreApplication::sendEvent(receiver, &event);
}
