// The web service's answer bytes through the response reader: a code and a text, never a
// crash, and never "accepted" with a reason attached.

#include "mail/webservice.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    for (long status : {200L, 500L}) {
        const TUploadResult result = ReadUploadResponse(body, status);
        if (result.errorCode == 0 && !result.errorText.isEmpty())
            std::abort();
    }
    return 0;
}
