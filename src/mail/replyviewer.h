#pragma once

#include "mail/mailarchive.h"
#include "mail/replysignature.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDbDatabase;
class THtmlProducer;
class TSigningOperations;
struct TEDSMailMessage;

// Reply files from customs (packages with a certificate or a customs response) turned into
// an HTML summary, and received files stored in the mail archive. GUI thread only: country
// names come from the program's reference cache.

// Stores a received file in the archive; an empty function archives nothing.
using TArchiveReceived = std::function<void(const TMailFileRecord&)>;
TArchiveReceived ArchiveInto(TDbDatabase& database);

// An attached document of a certificate: its number and its page file names.
struct TReplyAttachedDoc
{
    QString number;
    QStringList pages;
};

// How replies are checked before they count: the signing library that checks their
// signatures (none: nothing verifies), and whether the user accepted in the window a reply
// whose signature is not valid.
struct TReplyCheck
{
    TSigningOperations* signing = nullptr;
    bool acceptUnverified = false;
};

// What the rendered documents said, for those that list replies without a window.
struct TReplyFacts
{
    int certificateKey = 0;
    // Per rendered document: the customs decision, the response's root name, or "EUR.1".
    QStringList statuses;
    TReplySignature signature;
    // A received reply that was not archived because its signature is not valid: what the
    // archive would hold, kept for the user to accept.
    std::optional<TMailFileRecord> heldBack;
};

// Renders one reply file into the producer, its signature state first. The error text is
// empty when there was none; documentCount is 30 when nothing was rendered. With a message,
// an error is appended to its FStream and the file counts as received from its sender at its
// time.
QString ProcessReplyFile(const TArchiveReceived& archive, const QString& fileName,
                         TEDSMailMessage* message, THtmlProducer& producer, bool deleteAfter,
                         bool noArchive, int* documentCount, TReplyFacts* facts = nullptr,
                         const TReplyCheck& check = {});

// ≥ 1 documents shown, 0 none, -1 not a readable package. A reply is archived only when its
// signature is valid or the check accepts it unverified; else it is held back in facts.
int RenderReplyFile(const TArchiveReceived& archive, const QString& fileName,
                    const QString& senderName, const QDateTime& fileTime, bool noArchive,
                    THtmlProducer& producer, TReplyFacts* facts = nullptr,
                    const TReplyCheck& check = {});

// The signed data of a ".p7s" reply (a customs response or a certificate) rendered;
// the number of documents shown (0 or 1).
int RenderSignedData(const QByteArray& data, THtmlProducer& producer, int* certificateKey,
                     TReplyFacts* facts = nullptr);

int RenderPackage(const QString& fileName, THtmlProducer& producer, int* certificateKey,
                  TReplyFacts* facts = nullptr);

bool RenderCertificate(const QByteArray& xml, THtmlProducer& producer, const QString& receiver,
                       const QList<TReplyAttachedDoc>& documents, const QString& creationDate);

// status: the decision text, or the root element's name when the response has no decision.
bool RenderResponse(const QByteArray& xml, THtmlProducer& producer, int* certificateKey,
                    QString* status = nullptr);

// The certificate key a reply's message identifier carries ("20240131140509-000015" → 15);
// 0 when it carries none.
int CertificateKeyOfMessageId(const QString& messageId);
