#include "directoryrules.h"

std::optional<int> RootKeyFromCode(const QString& code)
{
    if (code.size() < 5 || !code.startsWith(u"UA"))
        return std::nullopt;
    int value = 0;
    for (qsizetype i = 2; i < 5; ++i) {
        if (!code[i].isDigit())
            return std::nullopt;
        value = value * 10 + code[i].digitValue();
    }
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}
