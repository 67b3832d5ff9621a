#pragma once

#include "dbdatabase.h"

#include <memory>

// The alias of the certificate database.
inline const QString CertDataAlias = QStringLiteral("CertData");

// Opens the certificate database the settings name: the PostgreSQL server of
// "DataBaseSettings"/"ServerName" when set, else the embedded database in the program's
// database folder (created with its reference data when new).
std::unique_ptr<TDbDatabase> OpenCertData(QString* error);
