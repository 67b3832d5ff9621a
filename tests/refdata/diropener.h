#pragma once

#include "base/windowmessages.h"
#include "refdata/freedir.h"

#include <QEvent>
#include <QWidget>

// A stand-in for the windows that open pickers: opens a directory and keeps what comes back.
class TDirOpener : public QWidget
{
public:
    QWidget* open(int dirId, const QString& search = {}, const TDirFilter& filter = {},
                  bool shortView = false)
    {
        return OpenFreeDir(100, dirId, this, search, filter, shortView);
    }

    int results = 0;
    int lastDirId = 0;
    QString lastXml;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_DIRRESULT)) {
            const auto* message = static_cast<TWindowMessage*>(event);
            ++results;
            lastDirId = int(message->wParam);
            lastXml = message->text;
            return true;
        }
        return QWidget::event(event);
    }
};
