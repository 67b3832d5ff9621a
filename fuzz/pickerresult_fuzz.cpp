// The editor page's readers of picker and import results on arbitrary text: they never crash
// and every line they make has exactly the goods grid's columns.

#include "certpage/certificate.h"
#include "certpage/importedgoods.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)FirstPickedRecord(text);
    QList<QVariantList> lines = {QVariantList(GoodsLineColumns)};
    AppendImportedGoods(text, lines);
    for (const QVariantList& line : lines)
        if (line.size() != GoodsLineColumns)
            std::abort();
    return 0;
}
