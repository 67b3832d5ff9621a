/*
 * Runs the embedded server: it keeps the alias folders and starts the remote-file server on the
 * first transport that listens. Being active is read from FRfs itself, so there is no separate
 * flag to keep in step. SetActive(true) builds a new TRfsServer each time, because the folder is
 * fixed when it is made.
 */
#include "dmserver.h"

#include "base/programfolder.h"
#include "remotefs/rfsserver.h"

#include <QDir>

#include <algorithm>

namespace {
// A static inside the function exists by the first call, even if a class is registered during
// static initialisation.
TdmServer::Factory& factory()
{
    static TdmServer::Factory registered;
    return registered;
}
} // namespace

TdmServer::TdmServer() = default;

TdmServer::~TdmServer()
{
    SetActive(false);
}

void TdmServer::RegisterClassRef(Factory f)
{
    factory() = std::move(f);
}

std::unique_ptr<TdmServer> TdmServer::Make()
{
    return factory() ? factory()() : std::make_unique<TdmServer>();
}

bool TdmServer::GetActive() const
{
    return FRfs && FRfs->isActive();
}

QString TdmServer::channelFolder() const
{
    return FAliases.isEmpty() ? ProgramFolder() : FAliases.first().second;
}

void TdmServer::SetActive(bool active)
{
    if (!active) {
        if (FRfs)
            FRfs->stop();
        FRfs.reset();
        return;
    }
    if (GetActive())
        return;
    const QString folder = channelFolder();
    QDir().mkpath(folder);
    FRfs = std::make_unique<TRfsServer>(folder);
    FRfs->plugin().setDefaultDirectory(folder);
    // Any transport: the local socket, then TCP/IP, then direct calls.
    const QList<int> order =
        FSelectedTransport < 0 ? QList<int>{0, 1, 2} : QList<int>{FSelectedTransport};
    for (const int transport : order) {
        if (listen(transport)) {
            // Keeps the transport that worked, so after -1 a later restart tries only that one.
            FSelectedTransport = FRfs->selectedTransport();
            return;
        }
    }
    // No transport listened; dropping the object makes GetActive false.
    FRfs.reset();
}

bool TdmServer::listen(int transport)
{
    return FRfs->start(transport);
}

void TdmServer::SetTransportMode(int transport)
{
    if (GetActive())
        return;
    FSelectedTransport = transport;
    if (FStartImmediate)
        SetActive(true);
}

void TdmServer::SetAliasAndPath(const TAliasList& aliases)
{
    // A running server is stopped and started again, so that it serves the new first folder.
    const bool wasActive = GetActive();
    SetActive(false);
    FAliases.clear();
    for (const QStringList& pair : aliases) {
        // Entries without exactly two parts are skipped. The path is cleaned, so "a/../b" ends as
        // "b" under the program folder.
        if (pair.size() == 2)
            FAliases.append({pair[0], QDir::cleanPath(ProgramFolder() + u'/' + pair[1])});
    }
    if (wasActive)
        SetActive(true);
}

int TdmServer::GetSessionCount() const
{
    return GetActive() ? FRfs->sessionCount() : 0;
}

QStringList TdmServer::AliasNames() const
{
    QStringList names;
    for (const auto& alias : FAliases)
        names << alias.first;
    // TdmRemote::hasAlias relies on this order for its binary search.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString TdmServer::AliasFolder(const QString& alias) const
{
    for (const auto& pair : FAliases) {
        if (pair.first.compare(alias, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}
