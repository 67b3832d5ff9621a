#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QStringList>

class QTextDocument;

// The page an RTF file asks for, in millimetres.
struct TRtfPage
{
    QSizeF size{210, 297};
    QMarginsF margins{20, 10, 10, 10}; // left, top, right, bottom
    bool pageNumbers = false;          // a centred page number in the footer
};

// Writes `document` as RTF: paragraphs with alignment, indents, spacing and background;
// character formats (font, size, bold, italic, underline styles, strike-out, all capitals,
// small capitals, sub- and superscript, colour, background, links); lists as their item
// text; pictures as PNG (\pict\pngblip) at their size in the document; tables, nested at
// any depth, with merged cells, column widths, cell borders, backgrounds and vertical
// alignment; bordered paragraphs; every character outside ASCII as a \u escape, so the
// file needs no code page. What RTF cannot hold (or a picture whose data is missing) goes
// to `losses`, each kind once, in the interface language.
QByteArray WriteRtf(const QTextDocument& document, const TRtfPage& page = {},
                    QStringList* losses = nullptr);
