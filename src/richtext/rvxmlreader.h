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
    int skipped = 0;       // unknown elements and what lay beyond the bounds
};

// Limits for a stored template: it may come from another database or a package, so its
// size, its table nesting and its item count are bounded.
struct TRvxmlLimits
{
    qsizetype maxBytes = 16 * 1024 * 1024;
    int maxTableDepth = 8;
    int maxItems = 200000;
    int maxTableRows = 2000;
    int maxTableColumns = 64;
    int maxTableCells = 20000;
};

// Reads a stored template (root "rvxml", see resources/data/README.md) into `document`,
// replacing what it held. Formula fields come out empty, at any depth. Unknown elements
// are skipped; none when the bytes are no such document, with the reason in `error`.
std::optional<TRvxmlReadInfo> ReadRvxml(const QByteArray& data, QTextDocument& document,
                                        QString* error, const TRvxmlLimits& limits = {});
