/*
 * Turns one attached document into its XML package entry and back. Stream takes each image from
 * memory or from disk, zips bitmaps and stores the pages as Base64 text; LoadFromBuffer undoes
 * both steps and offers each page to the caller's take. Stream passes over images it cannot open
 * or that are empty, while LoadFromBuffer gives up the whole entry at the first page it cannot
 * decode.
 */
#include "imfximagedoc.h"

#include "base/langtext.h"
#include "imfxvalues.h"
#include "imfxzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Any fixed absolute URI names the maker; nothing in the entry uses the prefix.
constexpr char MakerNamespace[] = "urn:plemo:imfx";

// The XML form is tried first. Text that fits neither form gives a null date, which does not stop
// the entry from loading.
QDate readDocDate(const QString& text)
{
    const QDateTime stamp = ReadXmlDate(text);
    if (stamp.isValid())
        return stamp.date();
    // Older files carry the date as the user's locale showed it: dd.MM.yyyy.
    if (text.count(u'.') == 2)
        return QDate::fromString(text.trimmed(), u"d.M.yyyy"_s);
    return {};
}

} // namespace

QByteArray TImfxImageDoc::Stream(QString* error, qint64 maxPageBytes) const
{
    pugi::xml_document doc;
    // The declared encoding must agree with ToCp1251Xml at the end, which produces the final
    // bytes.
    AddDeclaration(doc, "windows-1251");
    pugi::xml_node root = doc.append_child("img");
    root.append_attribute("version") = "1";
    root.append_attribute("xmlns:mox") = MakerNamespace;
    root.append_child("doc_img").text().set("0");
    AppendValue(root, "doc_code", FDocCode);
    AppendValue(root, "doc_num", FDocNum);
    AppendValue(root, "doc_date", XmlDateText(FDocDate));
    AppendValue(root, "cli_code", FUserCode);
    int written = 0;
    for (const TDocObject& image : images) {
        QByteArray content = image.FStream;
        if (!image.hasStream) {
            QFile file(image.fileName);
            // A file that cannot be opened is skipped without an error, so one missing scan does
            // not hold up the others.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The size is tested before readAll() so that a huge file never reaches memory. It is
            // the raw size: Base64 turns 3 bytes into 4 characters, so a 300 KB file takes about
            // 400 KB in the entry.
            if (file.size() > maxPageBytes) {
                if (error)
                    *error = PickLangText(u"файл %1 больше %2, чем допускает импорт|файл %1 "
                                          u"більший за %2, ніж допускає імпорт")
                                 .arg(QDir::toNativeSeparators(image.fileName),
                                      MegabytesText(maxPageBytes));
                return {};
            }
            content = file.readAll();
        }
        if (content.isEmpty())
            continue;
        const QString name = QFileInfo(image.fileName).fileName().toLower();
        // Only bitmaps are zipped. page_zip_status records it, and LoadFromBuffer goes by that
        // flag, not by the extension.
        const bool zipped = name.endsWith(u".bmp"_s);
        if (zipped) {
            const std::optional<QByteArray> archive = ZipOneEntry(name, content);
            if (!archive)
                continue;
            content = *archive;
        }
        pugi::xml_node page = root.append_child("img_page");
        // Counts pages written, not images: if the second of three is skipped, the others become
        // pages 1 and 2.
        page.append_child("page_num").text().set(++written);
        page.append_child("page_file_name").text().set(name.toUtf8().constData());
        page.append_child("page_zip_status").text().set(zipped ? "1" : "0");
        page.append_child("page_image").text().set(content.toBase64().constData());
    }
    if (written == 0)
        return {};
    return ToCp1251Xml(SaveXml(doc));
}

bool TImfxImageDoc::LoadFromBuffer(const QByteArray& bytes, const TPageReading& reading,
                                   QString* error)
{
    images.clear();
    // Every failure goes through here, so the document never keeps some of its pages. Code,
    // number, date and client code read before the failure stay as set.
    auto fail = [this, error](const QString& reason) {
        images.clear();
        if (error)
            *error = reason;
        return false;
    };
    if (bytes.size() <= 3)
        return fail(PickLangText(u"запись пуста|запис порожній"));
    pugi::xml_document doc;
    QString reason;
    if (!ParseXml(doc, bytes, &reason))
        return fail(reason);
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "img") != 0)
        return fail(PickLangText(u"это не документ (корень <%1>)|це не документ (корінь <%1>)")
                        .arg(FromXml(root.name())));
    // Without a caller's budget the limits cover this entry alone; a shared one adds up what is
    // inflated over several entries.
    TZipBudget ownBudget;
    TZipBudget& budget = reading.budget ? *reading.budget : ownBudget;
    QList<TDocObject> pages;
    int position = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        const QByteArrayView name(child.name());
        if (name == "doc_code")
            FDocCode = ElementValue(child);
        else if (name == "doc_num")
            FDocNum = ElementValue(child);
        else if (name == "cli_code")
            FUserCode = ElementValue(child);
        else if (name == "doc_date")
            FDocDate = readDocDate(ElementValue(child));
        if (name != "img_page")
            continue;
        // Counts every img_page element, empty ones too, so that the number in an error message
        // matches the page's place in the entry.
        ++position;
        TDocObject page;
        page.fileName = FromXml(child.child_value("page_file_name"));
        const auto pageFail = [&](const QString& why) {
            return fail(PickLangText(u"страница %1 (%2): %3|сторінка %1 (%2): %3")
                            .arg(position)
                            .arg(page.fileName, why));
        };
        // Line breaks are allowed in the text; anything else outside Base64 spoils the page.
        QByteArray encoded(child.child_value("page_image"));
        encoded.removeIf([](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
        auto decoded = DecodeBase64Strict(encoded);
        // Frees the Base64 text, which is a third larger than the image, before the page is
        // unzipped.
        encoded.clear();
        if (!decoded)
            return pageFail(PickLangText(u"изображение не в Base64|зображення не в Base64"));
        if (decoded->isEmpty())
            continue;
        page.FStream = std::move(*decoded);
        if (QByteArrayView(child.child_value("page_zip_status")) == "1") {
            const std::optional<QByteArray> inner = UnzipFirstEntry(page.FStream, budget, &reason);
            if (!inner)
                return pageFail(reason);
            page.FStream = *inner;
        }
        page.hasStream = true;
        // take gets the page unzipped and may empty it; what it leaves goes into the list. Pages
        // it accepted before a later one failed are not taken back here.
        if (reading.take && !reading.take(page, &reason))
            return pageFail(reason);
        pages << page;
    }
    images = pages;
    return true;
}
