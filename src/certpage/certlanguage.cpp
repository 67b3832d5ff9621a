/*
 * Keeps one language code in memory for the whole program, empty until set.
 */
#include "certlanguage.h"

namespace {
QString& currentCode()
{
    static QString code;
    return code;
}
} // namespace

QString CurrentCertLanguage()
{
    return currentCode();
}

void SetCurrentCertLanguage(const QString& code)
{
    currentCode() = code;
}
