#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QTextDocument;

// What a read found, for the caller's log and for tests.
struct TRvxmlReadInfo
{
    int items = 0;         // text, tab and line items placed
    int tables = 0;        // tables placed, nested ones included
    int formulaFields = 0; // items tagged as formula fields, emptied
    int skipped = 0;       // unknown elements and empty tables
};

// Limits for a stored template: it may come from another database or a package. They
// count what the document declares (elements, table rows, the columns its cells and spans
// reach, nesting), before any of it is built, and a document past one is refused with a
// message naming that limit.
struct TRvxmlLimits
{
    qsizetype maxBytes = 16 * 1024 * 1024;
    int maxTableDepth = 8;
    int maxItems = 50000; // elements of the document, table rows and cells included
    int maxTableRows = 2000;
    int maxTableColumns = 64;
    int maxCells = 20000; // rows × columns of every table together
};

// Reads a stored template (root "rvxml", see resources/data/README.md) into `document`,
// replacing what it held. Formula fields come out empty, at any depth. Unknown elements
// are skipped; none, with the document left as it was and the reason (in the interface
// language) in `error`, when the bytes are no such document or pass a limit.
std::optional<TRvxmlReadInfo> ReadRvxml(const QByteArray& data, QTextDocument& document,
                                        QString* error, const TRvxmlLimits& limits = {});
