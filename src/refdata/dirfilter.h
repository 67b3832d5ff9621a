#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// A filter an opener passes to the directory picker. Built only from fixed templates and
// bound values, so nothing a user typed ever becomes SQL.
struct TDirFilter
{
    enum Kind
    {
        None,
        ValidOn,
        RootKey
    };
    Kind kind = None;
    QDate date;      // ValidOn: records valid on this day
    int rootKey = 0; // RootKey: offices of this group

    static TDirFilter validOn(const QDate& day) { return {ValidOn, day, 0}; }
    static TDirFilter group(int key) { return {RootKey, {}, key}; }

    // The condition with "?" placeholders and its values (empty condition for None).
    QString condition() const;
    QVariantList values() const;
};
