#pragma once

#include <QByteArray>

#include <pugixml.hpp>

// Saves a pugixml document straight into a byte array: entries and messages with pages or
// thousands of goods lines run to megabytes, and a copy of them costs more than the writing.
class TXmlByteWriter : public pugi::xml_writer
{
public:
    explicit TXmlByteWriter(QByteArray& bytes) : FBytes(bytes) {}
    void write(const void* data, size_t size) override
    {
        FBytes.append(static_cast<const char*>(data), qsizetype(size));
    }

private:
    QByteArray& FBytes;
};
