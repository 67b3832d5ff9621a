#include "registerfollower.h"

#include "registermodel.h"

#include "storage/registernotify.h"

TRegisterFollower::TRegisterFollower(TDbDatabase& db, TRegisterModel* model, QObject* parent)
    : QObject(parent), FModel(model), FNotifications(new TRegisterNotifications(db, this))
{
    FDelay.setSingleShot(true);
    FDelay.setInterval(CoalesceMs);
    connect(&FDelay, &QTimer::timeout, this, &TRegisterFollower::reload);
    // The first notice starts the wait and later ones join it, so a steady stream of changes
    // still shows within the wait.
    connect(FNotifications, &TRegisterNotifications::changedElsewhere, this, [this] {
        if (!FDelay.isActive())
            FDelay.start();
    });
}

bool TRegisterFollower::start()
{
    return FNotifications->subscribe();
}

void TRegisterFollower::reload()
{
    FModel->reload();
    Q_EMIT reloaded();
}
