#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// An outgoing message as customs mail expects it: windows-1251 text, headers as base64
// encoded words in windows-1251, each file an attachment.
struct TSmtpMessage
{
    QString fromName;
    QString fromAddress;
    QString to;
    QString subject;
    QString body;      // a text/plain part; empty: none (unless there is nothing else)
    QStringList files; // attachments, read from disk
};

// The message in wire form (CRLF line ends); none with the reason when a file cannot be read.
std::optional<QByteArray> BuildSmtpMessage(const TSmtpMessage& message, QString* error);

// A header value as "=?windows-1251?B?...?=" words, folded so that each line stays short.
QByteArray EncodedWords(const QString& text);
