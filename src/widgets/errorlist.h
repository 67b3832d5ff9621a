#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// One validation message and the control it concerns (none when it concerns no control).
struct TErrorEntry
{
    QString text;
    QPointer<QObject> control;
};

using TErrorList = QList<TErrorEntry>;
