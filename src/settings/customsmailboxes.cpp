#include "customsmailboxes.h"

#include <QFile>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

QStringList CustomsMailboxes()
{
    QFile file(u":/config/dmsumail.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList boxes;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            boxes << line;
    }
    return boxes;
}

QString PickCustomsMailbox()
{
    const QStringList boxes = CustomsMailboxes();
    if (boxes.isEmpty())
        return {};
    return boxes.at(QRandomGenerator::global()->bounded(int(boxes.size())));
}
