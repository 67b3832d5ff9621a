/*
 * Runs IsEmailAddress over a table of accepted and rejected addresses, with the boundaries of
 * domain length and permitted characters among them.
 */
#include "settings/emailaddress.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(IsEmailAddress, AcceptsAndRejects)
{
    struct Case
    {
        QString text;
        bool accepted;
    };
    // The Cyrillic row looks like a valid address on screen. Retyping it with a Latin "o" would
    // make it an acceptable address and break the test, so keep its characters when editing.
    const Case cases[] = {
        {u"user@a.b"_s, true}, // three-character domain
        {u"first.last-2@mail.example.ua"_s, true},
        {u"under_score@host.ua"_s, true}, // "_" lies between "Z" and "a"
        {u"user@ab"_s, false},            // two-character domain
        {u"a@b@host.ua"_s, false},
        {u"us..er@host.ua"_s, false},
        {u"user@host..ua"_s, false},
        {u"user@host.ua."_s, false},
        {u"@host.ua"_s, false},
        {u" @host.ua"_s, false},
        {u"us er@host.ua"_s, false},
        {u"user@hоst.ua"_s, false}, // Cyrillic "о"
        {u"юзер@host.ua"_s, false},
        {u"user@host.ua "_s, false},
        {u"userhost.ua"_s, false},
        {u""_s, false},
        {u"   "_s, false},
        {u"user@"_s, false},
        {u"user!@host.ua"_s, false},
        {u"user{@host.ua"_s, false}, // code 123, just past "z"
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEmailAddress(c.text), c.accepted) << c.text.toStdString();
}
