/*
 * Gives the SQL text and the bound values of a filter; for each kind their number and order must
 * agree, so ValidOn returns its date twice.
 */
#include "dirfilter.h"

using namespace Qt::Literals::StringLiterals;

QString TDirFilter::condition() const
{
    switch (kind) {
    case ValidOn:
        return u"(date_s <= ?) AND ((date_f IS NULL) OR (date_f >= ?))"_s;
    case RootKey:
        return u"rootkey = ?"_s;
    case None:
        break;
    }
    return {};
}

QVariantList TDirFilter::values() const
{
    switch (kind) {
    case ValidOn:
        return {date, date};
    case RootKey:
        return {rootKey};
    case None:
        break;
    }
    return {};
}
