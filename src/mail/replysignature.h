#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TSigningOperations;

// Whether a reply is what customs signed: every entry of a reply package checked against its
// ".p7s" signature, or a ".p7s" reply file itself, through the signing library, which holds
// the customs CA certificates the signatures must lead to.
struct TReplySignature
{
    enum class State
    {
        Valid,   // every entry has a signature the library accepts
        Invalid, // a signature was refused, or could not be checked
        Unsigned // an entry has no signature
    };
    State state = State::Unsigned;
    QStringList signers; // subjects of the accepted signatures' certificates
    QString reason;      // Invalid: why; Unsigned: which entry

    bool verified() const { return state == State::Valid; }
    // "valid", "invalid" or "unsigned", for plemoctl.
    QString stateName() const;
    // One line in the interface language: signed by whom and valid, invalid and why, or not
    // signed.
    QString text() const;

    // The state as the mail archive keeps it (TMailFileRecord::SignState) and its details
    // (the signers, else the reason), and back; none for a record filed without a state.
    int archiveState() const;
    QString archiveInfo() const;
    static std::optional<TReplySignature> FromArchive(int state, const QString& info);
};

// Checks every entry of a reply package (all but "envelope.xml" and the signatures) against
// its signature: the entry the document list names for it (Protection/SignFileName; the
// envelope's for the list itself) when that is a bare file name the package holds, else the
// one named after it ("doclist.xml" → "doclist.p7s"). A document the list names is always
// checked. Without a library every signed entry counts as not checked, hence invalid.
TReplySignature CheckReplyPackage(TSigningOperations* signing, const QString& packageFile);

// A ".p7s" reply file: the signed data through CheckSignedFile; when the check fails, the
// data is recovered from the file's text (first XML declaration to the close of its root
// element) and the state says it is not verified.
struct TSignedReply
{
    TReplySignature signature;
    QByteArray data;
};
TSignedReply CheckSignedReplyFile(TSigningOperations* signing, const QString& fileName);

// The XML text inside a signature file, found without checking it; empty when none.
QByteArray RecoverSignedText(const QByteArray& bytes);

// The subjects of the signers' certificates carried in a DER signature (not a check).
QStringList SignatureSigners(const QByteArray& der);
