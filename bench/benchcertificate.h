/*
 * Builds in memory, from fixed dates and texts, a certificate that a caller can extend with
 * further fields before saving it. The number of goods lines is the one thing the caller chooses
 * here, so repeated runs with the same number store the same lines.
 */
#pragma once

// The certificate the benches store: an exporter, a consignee, a number and a destination,
// with goodsLines lines of sunflower oil.

#include "certpage/certificatestore.h"

#include <QDate>
#include <QDateTime>

inline TCertificate BenchCertificate(int goodsLines)
{
    using namespace Qt::Literals::StringLiterals;
    TCertificate c = NewCertificateValues(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), u"EN"_s);
    c.exporter = {{u"cor_cli_code"_s, u"14360570"_s},
                  {u"cor_cli_name"_s, u"Oil Plant LLC"_s},
                  {u"cor_cli_adr"_s, u"Kyiv, Naberezhno-Khreshchatytska st. 10"_s},
                  {u"cor_cli_cnt"_s, u"UA"_s},
                  {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
    c.consignee = {{u"cor_cli_name"_s, u"Importer GmbH"_s},
                   {u"cor_cli_adr"_s, u"Berlin, Unter den Linden 5"_s},
                   {u"cor_cli_cnt"_s, u"DE"_s}};
    c.cert.insert(u"cor_type"_s, 1);
    c.cert.insert(u"cor_number"_s, u"AB 123456"_s);
    c.cert.insert(u"cor_dest_code"_s, u"DE"_s);
    c.cert.insert(u"cor_dest_name"_s, u"GERMANY"_s);
    for (int i = 1; i <= goodsLines; ++i)
        c.goods << QVariantList{u"Sunflower oil, refined, deodorised, in bottles of 1 l, "
                                u"lot %1"_s.arg(i),
                                1000.5 + i,
                                u"166"_s,
                                u"KG"_s,
                                u"INV-%1"_s.arg(i),
                                QDate(2026, 2, 1 + i % 28)};
    return c;
}
