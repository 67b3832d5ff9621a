/*
 * Checks the caption list built into the program and the parser for its packed form. A line reads
 * name=Russian|Ukrainian, and the packed form is Windows-1251 text in a zlib stream. The first
 * test fixes the names, their order and three full lines; the second packs a small list itself and
 * also feeds the parser damaged data.
 */
#include "base/codepage1251.h"
#include "base/fieldcaptions.h"
#include "base/langtext.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// compressBound() gives the largest size the result can need; compress() then writes the real size
// back into the same variable, and the buffer is cut to it.
QByteArray deflate(const QByteArray& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

TEST(FieldCaptions, ResourceHoldsTheListInOrder)
{
    const QStringList lines = LoadFieldCaptions();
    QStringList names;
    for (const QString& line : lines)
        names << line.section(u'=', 0, 0);
    // The order is not plain alphabetical: col1_cor_cli_cnt_name stands before col1_cor_cli_cnt,
    // so sorting the list would break this check.
    const QStringList expected = {
        u"col_cor_g_name"_s,
        u"col_date"_s,
        u"col1_cor_cli_adr"_s,
        u"col1_cor_cli_cnt_name"_s,
        u"col1_cor_cli_cnt"_s,
        u"col1_cor_cli_code"_s,
        u"col1_cor_cli_name"_s,
        u"col3_cor_cli_adr"_s,
        u"col3_cor_cli_cnt_name"_s,
        u"col3_cor_cli_cnt"_s,
        u"col3_cor_cli_name"_s,
        u"ed_cor_btw2_code"_s,
        u"ed_cor_btw2_name"_s,
        u"ed_cor_dest_code"_s,
        u"ed_cor_dest_name"_s,
        u"ed_cor_fill_date"_s,
        u"ed_cor_fill_name"_s,
        u"ed_cor_fill_place"_s,
        u"ed_cor_iss_cust_name"_s,
        u"ed_cor_iss_date"_s,
        u"ed_cor_iss_name"_s,
        u"ed_cor_iss_place"_s,
        u"ed_cor_orig_code"_s,
        u"ed_cor_orig_name"_s,
        u"ed_order_docs"_s,
        u"ed_order_issued"_s,
        u"ed_order_place"_s,
        u"GoodsGrid"_s,
        u"UA"_s,
    };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(
        lines.first(),
        u"col_cor_g_name=Графа 8, товар %d: Название товара|Графа 8, товар %d: Назва товару"_s);
    EXPECT_EQ(lines[5], u"col1_cor_cli_code=Графа 1: Код ЕДРПОУ|Графа 1: Код ЄДРПОУ"_s);
    EXPECT_EQ(lines.last(), u"UA=Графа 4: В поле Код страны следует указать \"UA\"|"
                            "Графа 4: у полі Код країни потрібно зазначити \"UA\""_s);
}

TEST(FieldCaptions, BrokenResourceGivesEmptyList)
{
    EXPECT_TRUE(ParseFieldCaptions({}).isEmpty());
    EXPECT_TRUE(ParseFieldCaptions("not zlib data").isEmpty());
    const QByteArray good = deflate(ToCp1251(u"a=Б|В\r\nb=Г\r\n"_s));
    // The line break at the end adds no empty third entry, and a line without a second language is
    // kept as it stands.
    EXPECT_EQ(ParseFieldCaptions(good), QStringList({u"a=Б|В"_s, u"b=Г"_s}));
    // A zlib stream ends in a four-byte checksum, so the cut takes three bytes of that and none of
    // the text. The parser must still refuse the whole list.
    EXPECT_TRUE(ParseFieldCaptions(good.left(good.size() - 3)).isEmpty()) << "truncated";
}
