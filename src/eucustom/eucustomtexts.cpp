/*
 * Picks one half of a two-language text by the current language, held in an atomic so threads can
 * switch and read it.
 */
#include "eucustomtexts.h"

#include <atomic>

namespace {

std::atomic<int> currentLanguage{1058};

} // namespace

void SetEUCustomLanguage(int language)
{
    currentLanguage.store(language == 1049 ? 1049 : 1058, std::memory_order_relaxed);
}

QString Tr(const char* bilingualUtf8)
{
    const QString text = QString::fromUtf8(bilingualUtf8);
    const qsizetype bar = text.indexOf(u'|');
    // A text without a bar serves both languages.
    if (bar < 0)
        return text;
    return currentLanguage.load(std::memory_order_relaxed) == 1049 ? text.left(bar)
                                                                   : text.mid(bar + 1);
}
