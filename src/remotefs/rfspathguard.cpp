/*
 * Turns a client's relative name into an absolute path inside the root, or refuses it. The name is
 * judged first as text, after cleaning, and then on disk, where links are followed.
 */
#include "remotefs/rfspathguard.h"

#include "remotefs/rfserrors.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isInside(const QString& path, const QString& folder, bool allowEqual)
{
    if (path == folder)
        return allowEqual;
    // The added separator keeps /data2 from passing as inside /data.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

} // namespace

// An empty root stays empty, as QDir would otherwise take it for the current directory; resolve()
// then refuses everything.
TRfsPathGuard::TRfsPathGuard(const QString& root)
    : FRoot(root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath()))
{}

quint32 TRfsPathGuard::resolve(const QString& path, QString& resolved) const
{
    if (FRoot.isEmpty())
        return RfsError::AccessDenied;
    if (path.isEmpty() || path.contains(QChar(0)))
        return RfsError::InvalidName;
    QString relative = path;
    relative.replace(u'\\', u'/');
    // "/x", "\x" and "\\host\share" all start with a separator; "C:x" names a drive.
    if (relative.startsWith(u'/'))
        return RfsError::AccessDenied;
    if (relative.size() >= 2 && relative[1] == u':')
        return RfsError::AccessDenied;
    // With root /data, "a/../b" becomes /data/b, "../x" becomes /x and is refused, and "." is
    // refused as the root itself.
    const QString full = QDir::cleanPath(FRoot + u'/' + relative);
    if (!isInside(full, FRoot, false))
        return RfsError::AccessDenied;

    // A link inside the folder may point anywhere: judge the nearest part that exists by
    // where it really is.
    const QString canonicalRoot = QFileInfo(FRoot).canonicalFilePath();
    QString existing = full;
    // exists() follows links and is false for a dangling one, so isSymLink() must stop the climb
    // there.
    while (!QFileInfo(existing).isSymLink() && !QFileInfo::exists(existing) && existing != FRoot)
        existing = QFileInfo(existing).path();
    if (!canonicalRoot.isEmpty() && existing != FRoot) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (canonical.isEmpty() || !isInside(canonical, canonicalRoot, false))
            return RfsError::AccessDenied;
    }
    resolved = full;
    return RfsError::Ok;
}
