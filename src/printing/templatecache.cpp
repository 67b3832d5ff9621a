/*
 * Finds a template under a lock, parses outside it on a miss, then locks again to store the shared
 * result.
 */
#include "templatecache.h"

#include <QHash>

#include <mutex>

namespace {

struct TCachedTemplate
{
    QString xml;
    std::shared_ptr<const TPrintTemplate> parsed;
};

// Types are few; the bound only keeps a long run over many databases from growing.
constexpr qsizetype MaxCachedTemplates = 64;

} // namespace

std::shared_ptr<const TPrintTemplate> CachedPrintTemplate(int corType, int kind, const QString& xml,
                                                          QString* error)
{
    static std::mutex mutex;
    static QHash<std::pair<int, int>, TCachedTemplate> cache;
    const std::pair<int, int> key{corType, kind};
    {
        const std::lock_guard lock(mutex);
        const auto found = cache.constFind(key);
        if (found != cache.cend() && found->xml == xml)
            return found->parsed;
    }
    // Two threads may parse the same text at once; the later insert then replaces the earlier.
    auto parsed = ParsePrintTemplate(xml, error);
    // A failure is not stored, so an older entry under the key stays.
    if (!parsed)
        return nullptr;
    auto shared = std::make_shared<const TPrintTemplate>(std::move(*parsed));
    const std::lock_guard lock(mutex);
    // At 64 entries all are dropped, even when this key is among them; templates handed out live
    // on through their shared pointers.
    if (cache.size() >= MaxCachedTemplates)
        cache.clear();
    cache.insert(key, TCachedTemplate{xml, shared});
    return shared;
}
