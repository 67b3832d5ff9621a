#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// One record of a picker result: element name (the column's field name) → text. Names are
// looked up ignoring case; an absent element reads as an empty string.
class TDirResultRecord
{
public:
    void set(const QString& name, const QString& value);
    QString value(QStringView name) const;
    bool isEmpty() const { return FValues.empty(); }
    const std::vector<std::pair<QString, QString>>& values() const { return FValues; }

private:
    std::vector<std::pair<QString, QString>> FValues;
};

// The result text: <dir count="n"><record><FIELD>text</FIELD>...</record>...</dir>, no
// declaration. Blank values are left out, and so are records left without any value.
QString BuildDirResult(const std::vector<TDirResultRecord>& records);
// Reads a result text; an unreadable text gives no records.
std::vector<TDirResultRecord> ReadDirResult(const QString& xml);
