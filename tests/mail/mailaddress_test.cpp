/*
 * Checks the small text and number rules behind sending mail: cleaning and accepting addresses,
 * the greeting name, and the choice of port. Each rule is a plain function run over a table of
 * inputs, with no connection made and no state kept between cases. The address table is run
 * through two functions, IsValidMailAddress and IsEmailAddress, so a change to one that is not
 * made in the other fails here.
 */
#include "mail/mailaddress.h"
#include "mail/smtpsender.h"
#include "settings/emailaddress.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(NormaliseMailAddress, DropsThePrefixAndExtraSpaces)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {u" SMTP:eur1@customs.gov.ua"_s, u"eur1@customs.gov.ua"_s},
        {u"smtp:eur1@customs.gov.ua"_s, u"eur1@customs.gov.ua"_s},
        {u"Smtp :eur1@customs.gov.ua "_s, u"eur1@customs.gov.ua"_s},
        {u" SMTP:Customs  Kyiv <eur1@customs.gov.ua>"_s, u"Customs Kyiv <eur1@customs.gov.ua>"_s},
        {u"a   b    c"_s, u"a b c"_s},
        // Only the first of each prefix goes.
        {u"smtp:smtp:x@y.zz"_s, u"smtp:x@y.zz"_s},
        {u"smtp:smtp :x@y.zz"_s, u"x@y.zz"_s},
        {u""_s, u""_s},
        {u"   "_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseMailAddress(c.text), c.expected) << qPrintable(c.text);
}

TEST(IsValidMailAddress, AcceptsWhatTheExchangeAccepts)
{
    struct Case
    {
        QString text;
        bool valid;
    };
    // The length limit lies between b.c with 3 characters, accepted, and bc with 2, refused. A
    // trailing line break must be refused too, since it would end an SMTP command line early.
    const Case cases[] = {
        {u"eur1@customs.gov.ua"_s, true},
        {u"a.b-c_d@x-y.com"_s, true}, // "_" lies between "Z" and "a"
        {u"a@b.c"_s, true},           // the domain is longer than 2 characters
        {u"a@bc"_s, false},
        {u""_s, false},
        {u"no-at-sign"_s, false},
        {u"@customs.gov.ua"_s, false},
        {u"a@b@c.de"_s, false},
        {u"a..b@c.de"_s, false},
        {u"a@c..de"_s, false},
        {u"a@c.de."_s, false},
        {u"a b@c.de"_s, false},
        {u"a@c.de\r\n"_s, false},
        {u"митниця@customs.gov.ua"_s, false},
        {u"a+b@c.de"_s, false},
        {u"a@[127.0.0.1]"_s, true}, // "[" and "]" are inside "A".."z"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidMailAddress(c.text), c.valid) << qPrintable(c.text);
        // The parameters page marks the same addresses.
        EXPECT_EQ(IsEmailAddress(c.text), c.valid) << qPrintable(c.text);
    }
}

TEST(SmtpSettings, GreetingNamePortsAndNumbers)
{
    // Latin letters, digits and hyphens pass unchanged. A single other character, even a dot or an
    // underscore, replaces the whole name with UserPC; it is not just removed.
    const std::pair<QString, QString> names[] = {
        {u"office-pc7"_s, u"office-pc7"_s},
        {u"OFFICE"_s, u"OFFICE"_s},
        {u"офис"_s, u"UserPC"_s},
        {u"officeп"_s, u"UserPC"_s},
        {u"office_pc"_s, u"UserPC"_s},
        {u"office.lan"_s, u"UserPC"_s},
        {u""_s, u"UserPC"_s},
    };
    for (const auto& [host, greeting] : names)
        EXPECT_EQ(GreetingName(host), greeting) << qPrintable(host);

    // Only port 25 together with SSL is moved, to 465. Any other port was chosen on purpose and
    // stays, with SSL or without.
    const std::tuple<int, bool, int> ports[] = {
        {25, true, 465}, {25, false, 25}, {465, true, 465}, {587, true, 587}, {2525, true, 2525},
    };
    for (const auto& [port, ssl, effective] : ports)
        EXPECT_EQ(EffectiveSmtpPort(port, ssl), effective) << port << ' ' << ssl;

    // The second argument is the answer for text that is no number: smtp gives 25, and empty text
    // gives 0 when 0 is passed. Spaces around the digits are ignored.
    EXPECT_EQ(PortNumber(u"587"_s, 25), 587);
    EXPECT_EQ(PortNumber(u" 465 "_s, 25), 465);
    EXPECT_EQ(PortNumber(u"smtp"_s, 25), 25);
    EXPECT_EQ(PortNumber(u""_s, 0), 0);
}
