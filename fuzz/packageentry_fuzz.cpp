// The document list and the certificate and attached-document entries on arbitrary bytes:
// the readers never crash and read only what the format allows; an attached document either
// gives its pages, each handed over as it is read, or a reason, and inflates within budget.

#include "packages/imfximagedoc.h"
#include "packages/imfximport.h"
#include "packages/imfxrecord.h"
#include "packages/imfxvalues.h"
#include "packages/imfxzip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<TPackageCert> certs;
    QString error;
    if (ReadDocList(bytes, certs, &error))
        for (const TPackageCert& cert : certs)
            if (cert.certFile.isEmpty() ||
                (cert.key.size() < 5 && !cert.key.startsWith(QStringLiteral("id:"))))
                std::abort();
    pugi::xml_document doc;
    if (ParseXml(doc, bytes, &error))
        for (pugi::xml_node client = doc.document_element().child("cor_client"); client;
             client = client.next_sibling("cor_client"))
            (void)ClientElementCrc(client);
    TImfxImageDoc attached;
    TZipBudget budget;
    budget.limits.entryBytes = 4 << 20;
    budget.limits.totalBytes = 8 << 20;
    int taken = 0;
    TPageReading reading;
    reading.budget = &budget;
    reading.take = [&taken](TDocObject& page, QString*) {
        if (page.FStream.isEmpty() || !page.hasStream)
            std::abort();
        ++taken;
        return true;
    };
    const bool read = attached.LoadFromBuffer(bytes, reading, &error);
    if (!read && (error.isEmpty() || !attached.images.isEmpty()))
        std::abort();
    if (read && attached.images.size() != taken)
        std::abort();
    if (budget.inflated > budget.limits.totalBytes)
        std::abort();
    return 0;
}
