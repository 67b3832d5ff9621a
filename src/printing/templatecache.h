#pragma once

#include "printtemplate.h"

#include <QString>

#include <memory>

// A parsed template kept per certificate type and kind, so that printing a run of pages
// parses each template once. The stored text is compared on every use: a template changed
// in the database (or another database's template under the same type) is parsed again.
// None with the reason when the text is not a usable template.
std::shared_ptr<const TPrintTemplate> CachedPrintTemplate(int corType, int kind, const QString& xml,
                                                          QString* error);
