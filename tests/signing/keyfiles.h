#pragma once

#include "testca.h"

#include <QString>

// PKCS#12 files of the shapes a user may hand the signing library, made with OpenSSL's API
// under the test CA's key: a certificate valid from/to the given days from now, and a key
// that is (or is not) the certificate's own. Written with mode 0600.
struct TestKeyFile
{
    int validFromDays = -1;
    int validToDays = 2;
    bool matchingKey = true;
};

bool WriteTestKeyFile(const TestCa& ca, const TestKeyFile& shape, const QString& path,
                      const QByteArray& password, QString* error);
