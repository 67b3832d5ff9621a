/*
 * Checks the signatures of received replies, both zip packages with separate signature entries and
 * single signed files. For a package, documents are paired with signatures, each pair goes to the
 * signing library through files in a temporary folder, and the outcomes are summed up as valid,
 * invalid or unsigned. A single file also yields the data it carries. OpenSSL only supplies the
 * signers' names; the verdict comes from the library. The archive methods turn a result into a
 * stored number and text and back.
 */
#include "replysignature.h"

#include "base/langtext.h"
#include "mail/mailarchive.h"
#include "packages/imfxvalues.h"
#include "packages/imfxzip.h"
#include "signing/signingoperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 MaxReplyBytes = 64LL << 20;
const TZipLimits ReplyZipLimits{16LL << 20, 64LL << 20};

// One deleter for the three OpenSSL types held in unique_ptr. The stack is freed together with its
// certificates, since CMS_get1_certs gives the caller a reference to each of them.
struct CmsFree
{
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The size is tested before reading, so a file over the limit isn't loaded. An empty file gives an
// empty array, which is different from the nullopt of a failure.
std::optional<QByteArray> readFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    return file.readAll();
}

// A name the package may give for a signature entry: a bare file name, nothing that
// reaches into a folder.
bool isBareName(const QString& name)
{
    return !name.isEmpty() && name.size() <= 255 && !name.contains(u'/') && !name.contains(u'\\') &&
           name != u"."_s && name != u".."_s;
}

// The signature entries the package names: the document list's Protection/SignFileName for
// each of its documents, the envelope's for the list itself. Keys are entry names in lower
// case. listed gets the documents' own names: those are never taken for signatures.
QHash<QString, QString> namedSignatures(TZipReader& zip, QSet<QString>* listed)
{
    QHash<QString, QString> named;
    // An entry that is absent or doesn't parse adds no names. CheckReplyPackage then looks for
    // signatures by file name alone.
    const auto readList = [&](const QString& entry, const char* element) {
        const int index = zip.find(entry);
        const std::optional<QByteArray> bytes = index < 0 ? std::nullopt : zip.read(index);
        pugi::xml_document doc;
        if (!bytes || !ParseXml(doc, *bytes, nullptr))
            return;
        const pugi::xml_node root = doc.document_element();
        for (pugi::xml_node node = root.child(element); node; node = node.next_sibling(element)) {
            const QString file = ElementValue(node.child("FileName")).trimmed().toLower();
            const QString signature =
                ElementValue(node.child("Protection").child("SignFileName")).trimmed();
            if (file.isEmpty())
                continue;
            // Done before the signature name is looked at, so a document counts as listed even if
            // that name is empty or refused. DocListFile elements only supply a signature name.
            if (listed && QByteArrayView(element) == "Document")
                listed->insert(file);
            // A refused name is treated as if none were given. If a file is named twice, the later
            // signature wins.
            if (isBareName(signature))
                named.insert(file, signature);
        }
    };
    readList(u"doclist.xml"_s, "Document");
    readList(u"envelope.xml"_s, "DocListFile");
    return named;
}

QString libraryMissingText()
{
    return PickLangText(u"библиотека подписи недоступна, подпись не проверена|бібліотека "
                        u"підпису недоступна, підпис не перевірено");
}

// One entry and its signature: empty when the library accepts it, else the reason. The
// library writes the data a signature holds; it must be the entry's bytes. A detached
// signature is checked against the entry itself.
QString checkEntry(TSigningOperations& signing, const QTemporaryDir& work, const QString& name,
                   const QByteArray& data, const QByteArray& signature, bool* libraryMissing)
{
    const QString signatureFile = work.filePath(u"s.p7s"_s);
    const QString dataFile = work.filePath(u"d.bin"_s);
    // Both work files are reused for each entry. Data left from the previous one must go, or it
    // could be taken for the output of this check.
    QFile::remove(dataFile);
    if (!writeFile(signatureFile, signature))
        return name + u": "_s + PickLangText(u"ошибка записи|помилка запису");
    QString error;
    if (signing.CheckSignedFile(signatureFile, dataFile, true, error)) {
        // Output that is missing or over the limit reads as nullopt, which equals no data, so it
        // too ends as a mismatch.
        if (readFile(dataFile, MaxReplyBytes) == data)
            return {};
        return name + u": "_s +
               PickLangText(u"подписанные данные не совпадают с файлом|підписані дані не "
                            u"збігаються з файлом");
    }
    // A failure without an error text is taken to mean that the library isn't there, so the
    // detached form isn't tried.
    if (error.isEmpty()) {
        *libraryMissing = true;
        return libraryMissingText();
    }
    // The second attempt puts the entry's own bytes where the first expected output. If it fails
    // as well, the first error is reported and the text in detached is dropped.
    QString detached;
    if (writeFile(dataFile, data) &&
        signing.CheckSignedFile(signatureFile, dataFile, false, detached))
        return {};
    return name + u": "_s + error;
}

// Keeps the order of first appearance and names a signer once, however many entries carry that
// signature.
void addSigners(TReplySignature& result, const QByteArray& signature)
{
    for (const QString& subject : SignatureSigners(signature))
        if (!result.signers.contains(subject))
            result.signers << subject;
}

} // namespace

QString TReplySignature::stateName() const
{
    switch (state) {
    case State::Valid:
        return u"valid"_s;
    case State::Invalid:
        return u"invalid"_s;
    case State::Unsigned:
        break;
    }
    return u"unsigned"_s;
}

QString TReplySignature::text() const
{
    switch (state) {
    case State::Valid:
        return PickLangText(u"Подпись действительна, подписал: %1|Підпис дійсний, підписав: %1")
            .arg(signers.join(u"; "_s));
    case State::Invalid:
        return PickLangText(u"Подпись недействительна: %1|Підпис недійсний: %1").arg(reason);
    case State::Unsigned:
        break;
    }
    return reason.isEmpty() ? PickLangText(u"Не подписано|Не підписано")
                            : PickLangText(u"Не подписано: %1|Не підписано: %1").arg(reason);
}

int TReplySignature::archiveState() const
{
    switch (state) {
    case State::Valid:
        return TMailFileRecord::SignValid;
    case State::Invalid:
        return TMailFileRecord::SignInvalid;
    case State::Unsigned:
        break;
    }
    return TMailFileRecord::SignMissing;
}

// One text field serves two purposes: the signers for a valid signature, the reason for the other
// states. FromArchive reads it back by state and splits at the same "; ", so the separators must
// agree.
QString TReplySignature::archiveInfo() const
{
    return state == State::Valid ? signers.join(u"; "_s) : reason;
}

std::optional<TReplySignature> TReplySignature::FromArchive(int state, const QString& info)
{
    TReplySignature signature;
    switch (state) {
    case TMailFileRecord::SignValid:
        signature.state = State::Valid;
        signature.signers = info.split(u"; "_s, Qt::SkipEmptyParts);
        return signature;
    case TMailFileRecord::SignInvalid:
        signature.state = State::Invalid;
        break;
    case TMailFileRecord::SignMissing:
        signature.state = State::Unsigned;
        break;
    default:
        // A number that is none of the three states gives no result, rather than passing for
        // unsigned.
        return std::nullopt;
    }
    signature.reason = info;
    return signature;
}

// Gives the subject names of the signers found in a CMS structure and verifies nothing. Data that
// isn't CMS gives an empty list.
QStringList SignatureSigners(const QByteArray& der)
{
    QStringList subjects;
    // The memory BIO reads der in place without copying it, so der has to outlive it.
    std::unique_ptr<BIO, CmsFree> in(BIO_new_mem_buf(der.constData(), int(der.size())));
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    if (!cms)
        return subjects;
    std::unique_ptr<STACK_OF(X509), CmsFree> certs(CMS_get1_certs(cms.get()));
    // A get0 result still belongs to cms and must not be freed, unlike the certificates above.
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
        CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, i);
        // A signer only refers to a certificate, so it is looked up among the embedded ones, where
        // 0 means a match. A signer whose certificate isn't included is left out of the list.
        for (int c = 0; certs && c < sk_X509_num(certs.get()); ++c) {
            X509* cert = sk_X509_value(certs.get(), c);
            if (CMS_SignerInfo_cert_cmp(info, cert) != 0)
                continue;
            std::unique_ptr<BIO, CmsFree> out(BIO_new(BIO_s_mem()));
            // Without ESC_MSB, Cyrillic letters come out as UTF-8 instead of backslash escapes,
            // which is what fromUtf8 below expects.
            X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0,
                               XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
            char* text = nullptr;
            // The text belongs to the BIO, so it is copied into a QString before out goes.
            const long size = BIO_get_mem_data(out.get(), &text);
            subjects << QString::fromUtf8(text, qsizetype(size));
            break;
        }
    }
    return subjects;
}

// Valid requires at least one checked entry and none without a signature. The first failing pair
// makes the package invalid and ends the loop. signing may be null: a package without signatures
// is still reported as unsigned, but one with a signed entry becomes invalid because it can't be
// checked.
TReplySignature CheckReplyPackage(TSigningOperations* signing, const QString& packageFile)
{
    TReplySignature result;
    TZipReader zip;
    const std::optional<QByteArray> bytes = readFile(packageFile, MaxReplyBytes);
    if (!bytes || !zip.open(*bytes, ReplyZipLimits)) {
        result.reason = QFileInfo(packageFile).fileName();
        return result;
    }
    QTemporaryDir work;
    QStringList unsignedNames;
    QString invalid;
    bool libraryMissing = false;
    bool checkedAny = false;
    const QStringList names = zip.names();
    QSet<QString> listed;
    const QHash<QString, QString> named = namedSignatures(zip, &listed);
    QSet<QString> signatureNames;
    for (const QString& signature : named)
        signatureNames.insert(signature.toLower());
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // Lower case, to match the keys of named and the names in listed.
        const QString lower = name.toLower();
        // A listed document is checked whatever else names it.
        if (!listed.contains(lower) &&
            (lower.endsWith(u".p7s"_s) || signatureNames.contains(lower) ||
             lower == u"envelope.xml"_s))
            continue;
        // The signature the list names when the package has it, else the one named after the
        // entry.
        int signatureIndex = named.contains(lower) ? zip.find(named.value(lower)) : -1;
        // Only the last suffix is replaced and a folder is dropped: "doclist.xml" looks for
        // "doclist.p7s", "a.b.xml" for "a.b.p7s".
        if (signatureIndex < 0)
            signatureIndex = zip.find(QFileInfo(name).completeBaseName() + u".p7s"_s);
        if (signatureIndex < 0) {
            // The loop goes on, because an invalid signature further on outweighs a missing one
            // and the reason should name all unsigned entries.
            unsignedNames << name;
            continue;
        }
        const std::optional<QByteArray> data = zip.read(i);
        const std::optional<QByteArray> signature = zip.read(signatureIndex);
        if (!data || !signature) {
            invalid = name + u": "_s + zip.error();
            break;
        }
        if (!signing || libraryMissing) {
            invalid = libraryMissingText();
            break;
        }
        if (!work.isValid()) {
            invalid = work.errorString();
            break;
        }
        invalid = checkEntry(*signing, work, name, *data, *signature, &libraryMissing);
        if (!invalid.isEmpty())
            break;
        checkedAny = true;
        addSigners(result, *signature);
    }
    // Invalid comes before unsigned, and unsigned before valid. Signers are cleared in the first
    // two cases, since entries checked earlier may have added some: with one good entry and one
    // unsigned, nobody is named as signer of the package.
    if (!invalid.isEmpty()) {
        result.state = TReplySignature::State::Invalid;
        result.reason = invalid;
        result.signers.clear();
    } else if (!unsignedNames.isEmpty() || !checkedAny) {
        result.state = TReplySignature::State::Unsigned;
        result.reason = unsignedNames.join(u", "_s);
        result.signers.clear();
    } else {
        result.state = TReplySignature::State::Valid;
    }
    return result;
}

// Cuts the XML text out of a signed file without checking anything, from the declaration to the
// closing tag of the root element. It returns an empty array when a piece is missing, including a
// declaration that doesn't end in 1251.
QByteArray RecoverSignedText(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("<?xml");
    if (start < 0)
        return {};
    QByteArray text = bytes.mid(start);
    const qsizetype declarationEnd = text.indexOf("1251\"?>");
    if (declarationEnd < 0)
        return {};
    // 7 is the length of the searched ending, so the next "<" opens the root element. For
    // "<EdAction>" the name is EdAction, and the text ends after "</EdAction>"; the signature
    // bytes behind it are dropped.
    const qsizetype open = text.indexOf('<', declarationEnd + 7);
    if (open < 0)
        return {};
    qsizetype nameEnd = open + 1;
    while (nameEnd < text.size() && text[nameEnd] != ' ' && text[nameEnd] != '>' &&
           text[nameEnd] != '/')
        ++nameEnd;
    const QByteArray root = text.mid(open + 1, nameEnd - open - 1);
    if (root.isEmpty())
        return {};
    const QByteArray closing = "</" + root + '>';
    const qsizetype close = text.indexOf(closing, nameEnd);
    return close < 0 ? QByteArray() : text.left(close + closing.size());
}

TSignedReply CheckSignedReplyFile(TSigningOperations* signing, const QString& fileName)
{
    TSignedReply reply;
    // Invalid from the start, so each way out keeps that state except the one where the library
    // accepted the file and its output could be read.
    reply.signature.state = TReplySignature::State::Invalid;
    const std::optional<QByteArray> bytes = readFile(fileName, MaxReplyBytes);
    if (!bytes) {
        reply.signature.reason = QFileInfo(fileName).fileName();
        return reply;
    }
    QTemporaryDir work;
    QString error;
    if (!signing) {
        error = libraryMissingText();
    } else if (work.isValid()) {
        // The library works on a copy, named as the viewer's rules say.
        const QString copy = work.filePath(QFileInfo(fileName).fileName());
        // The output lands beside the copy with the last suffix replaced: "reply.p7s" gives
        // "reply.xml". Both vanish with the temporary folder, so the data is read into memory
        // first.
        const QString target =
            QFileInfo(copy).path() + u'/' + QFileInfo(copy).completeBaseName() + u".xml"_s;
        if (writeFile(copy, *bytes) && signing->CheckSignedFile(copy, target, true, error)) {
            if (const std::optional<QByteArray> data = readFile(target, MaxReplyBytes)) {
                reply.data = *data;
                reply.signature.state = TReplySignature::State::Valid;
                addSigners(reply.signature, *bytes);
                return reply;
            }
        }
        if (error.isEmpty())
            error = libraryMissingText();
    } else {
        error = work.errorString();
    }
    reply.signature.reason = error;
    // The content is still returned so that it can be shown, but it is unverified here: callers
    // must look at signature.state before relying on data.
    reply.data = RecoverSignedText(*bytes);
    return reply;
}
