/*
 * Installs PostgreSQL triggers that notify a fixed channel, and turns the notices arriving on it
 * into Qt signals. EnsureRegisterNotifications creates the function and triggers in one
 * transaction; subscribe() then listens through the session's SQL driver, and onNotification sorts
 * the notices by source. PostgreSQL delivers a notice only when the sending transaction commits,
 * so a save that is rolled back tells nobody.
 */
#include "registernotify.h"

#include "dbdatabase.h"

#include <QSqlError>

using namespace Qt::Literals::StringLiterals;

namespace {

// Serialises the set-up between processes that start together: DROP and CREATE TRIGGER of
// two sessions at once would otherwise trip over each other.
constexpr qint64 SetupLockKey = 0x706c656d6f4e54; // "plemoNT"

const QStringList NotifiedTables = {u"cert"_s, u"cert_goods"_s};

} // namespace

bool EnsureRegisterNotifications(TDbDatabase& db, QString* error)
{
    if (db.engine() != TEngine::PostgreSQL)
        return true;
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        return false;
    };
    TDbTransaction transaction(db);
    // This lock belongs to the transaction, so the server frees it at commit or rollback and no
    // unlock call is needed.
    if (!transaction.isActive() ||
        !db.exec(u"SELECT pg_advisory_xact_lock(?)"_s, {QVariant(SetupLockKey)}))
        return fail();
    // Statement level: a save of many goods lines tells once; the payload stays empty, the
    // listeners read the register again anyway.
    if (!db.exec(u"CREATE OR REPLACE FUNCTION plemo_register_notify() RETURNS trigger "
                 "LANGUAGE plpgsql AS $body$ BEGIN "
                 "PERFORM pg_notify('%1', ''); RETURN NULL; END $body$"_s.arg(RegisterChannel)))
        return fail();
    for (const QString& table : NotifiedTables) {
        // Dropping and creating again lets the set-up be repeated; inside the transaction, other
        // sessions do not see the table without its trigger.
        const QString trigger = TDbDatabase::quoted(table + u"_register_notify"_s);
        if (!db.exec(
                u"DROP TRIGGER IF EXISTS %1 ON %2"_s.arg(trigger, TDbDatabase::quoted(table))) ||
            !db.exec(u"CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 "
                     "FOR EACH STATEMENT EXECUTE FUNCTION plemo_register_notify()"_s.arg(
                         trigger, TDbDatabase::quoted(table))))
            return fail();
    }
    if (!transaction.commit())
        return fail();
    return true;
}

TRegisterNotifications::TRegisterNotifications(TDbDatabase& db, QObject* parent)
    : QObject(parent), FDb(db)
{}

TRegisterNotifications::~TRegisterNotifications()
{
    // The driver may be gone before this object; the QPointer is then null and the call is
    // skipped.
    if (FSubscribed && FDriver && FDriver->isOpen())
        FDriver->unsubscribeFromNotification(QString::fromUtf16(RegisterChannel));
}

bool TRegisterNotifications::subscribe()
{
    if (FSubscribed)
        return true;
    if (FDb.engine() != TEngine::PostgreSQL)
        return false;
    FDriver = FDb.sql().driver();
    if (!FDriver || !FDriver->hasFeature(QSqlDriver::EventNotifications))
        return false;
    // Connected before subscribing, so that no early notice is missed. A refused subscription
    // undoes this, or a second try would handle each notice twice.
    connect(FDriver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource source, const QVariant&) {
                onNotification(name, source);
            });
    FSubscribed = FDriver->subscribeToNotification(QString::fromUtf16(RegisterChannel));
    if (!FSubscribed) {
        FDb.setError(FDriver->lastError().text());
        disconnect(FDriver, nullptr, this, nullptr);
    }
    return FSubscribed;
}

void TRegisterNotifications::onNotification(const QString& name,
                                            QSqlDriver::NotificationSource source)
{
    if (name != QStringView(RegisterChannel))
        return;
    Q_EMIT noticed(source);
    // A notice of unknown source also counts as a change from elsewhere.
    if (source != QSqlDriver::SelfSource)
        Q_EMIT changedElsewhere();
}
