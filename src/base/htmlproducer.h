#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Builds a simple HTML page line by line: framed sections holding tables with a header and
// rows. Texts go in unchanged (callers pass markup such as "<br>"); the caller adds the
// closing "</body></html>" itself. GUI-free; used by the reply viewer and its window.
class THtmlProducer
{
public:
    THtmlProducer();

    QString BorderColor() const { return FHexColor; }
    void setBorderColor(const QString& color) { FHexColor = color; }
    QString BgColor() const { return FBgColor; }
    void setBgColor(const QString& color) { FBgColor = color; }
    bool SectionOpen() const { return FEditState & SectionBit; }
    bool TableOpen() const { return FEditState & TableBit; }

    // Starts a new page: clears the lines and adds the HTML head.
    void Open();
    void BeginSection(bool UseDivider);
    void EndSection();
    void InsDivider();
    void OpenTable(const QList<int>& Columns, bool ABorder);
    void InsHeader(int ColumnsCount, const QString& AText);
    void InsRow(const QStringList& Columns, bool ACenter);
    void InsSingleRow(int ColumnsCount, const QString& AColumnText);
    void CloseTable();

    void add(const QString& line) { FLines.append(line); }
    void clear();
    const QStringList& lines() const { return FLines; }
    // The page: the lines joined by line breaks.
    QString text() const;

    static QString headLine();

private:
    enum : quint8
    {
        SectionBit = 0x01,
        TableBit = 0x02,
        DividerBit = 0x80
    };

    QStringList FLines;
    QString FHexColor;
    QString FBgColor;
    quint8 FEditState = 0;
};
