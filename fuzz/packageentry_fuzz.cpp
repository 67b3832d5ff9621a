// The document list and the certificate and attached-document entries on arbitrary bytes:
// the readers never crash and read only what the format allows.

#include "packages/imfximagedoc.h"
#include "packages/imfximport.h"
#include "packages/imfxrecord.h"
#include "packages/imfxvalues.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<TPackageCert> certs;
    QString error;
    if (ReadDocList(bytes, certs, &error))
        for (const TPackageCert& cert : certs)
            if (cert.certFile.isEmpty() || cert.key.size() < 5)
                std::abort();
    pugi::xml_document doc;
    if (ParseXml(doc, bytes, &error))
        for (pugi::xml_node client = doc.document_element().child("cor_client"); client;
             client = client.next_sibling("cor_client"))
            (void)ClientElementCrc(client);
    TImfxImageDoc attached;
    attached.LoadFromBuffer(bytes);
    for (const TDocObject& page : attached.images)
        if (page.FStream.isEmpty())
            std::abort();
    return 0;
}
