#pragma once

#include "mail/netlimits.h"

#include <QByteArray>
#include <QString>

struct TWebServiceConfig;

// The answer of the customs web service to one upload. errorCode 0: accepted; otherwise
// errorText says why (in the interface language), -1 when the service was not reached or
// the package could not be encrypted.
struct TUploadResult
{
    int errorCode = 0;
    QString errorText;
    // Nothing went to the server: the service is not configured or its configuration or key
    // is unusable. The text says why on its own.
    bool notSent = false;
};

// Encrypts the package for the service's key and uploads it (UploadImfx1), with the
// configuration in force (WebServiceConfigPath). The stall and total time-outs of the mail
// parameters apply; the answer is read up to MaxUploadAnswerBytes; cancel stops it.
TUploadResult UploadPackage(const QString& fileName, const QByteArray& data, int connectTimeoutMs,
                            const TCancelFlag& cancel = {});
// The same with a given configuration.
TUploadResult UploadPackage(const TWebServiceConfig& config, const QString& fileName,
                            const QByteArray& data, int connectTimeoutMs,
                            const TCancelFlag& cancel = {});

// The service answers an upload in a few kilobytes; a longer answer is cut off.
inline constexpr qint64 MaxUploadAnswerBytes = 256 * 1024;

// The service's answer to UploadImfx1: ErrorCode and ErrorMessage of UploadImfx1Result, a SOAP
// fault's text, or, when neither is there, "service unavailable" (or the HTTP status).
TUploadResult ReadUploadResponse(const QByteArray& body, long httpStatus);
