/*
 * Holds the interface language of the process, Ukrainian until set, and picks the matching half of
 * two-language texts.
 */
#include "langtext.h"

#include "strutils.h"

#include <atomic>

namespace {
// Read by the mailbox thread too, hence atomic.
std::atomic<quint16> currentLanguage{LangUkrainian};
} // namespace

quint16 CurrentLanguage()
{
    // Relaxed order is enough, because no other data depends on seeing this value first.
    return currentLanguage.load(std::memory_order_relaxed);
}

void SetCurrentLanguage(quint16 language)
{
    currentLanguage.store(language, std::memory_order_relaxed);
}

QString PickLangText(QStringView text)
{
    return PickLangText(text, CurrentLanguage());
}

QString PickLangText(QStringView text, quint16 language)
{
    const int index = language == LangUkrainian ? 1 : 0;
    QString half = ExtractToken(text, u'|', index);
    // This also serves texts without a bar: "OK" has no second token, so Ukrainian gets "OK"
    // itself.
    return half.isEmpty() ? text.toString() : half;
}
