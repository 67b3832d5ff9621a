/*
 * Keeps settings as an XML tree of root, sections, keys and their items, held in memory between
 * one load and one or more saves. The constructor loads the tree, the write methods edit it and
 * set FNeedSave, and UpdateFile, called at the latest by the destructor, replaces the file.
 * Section methods point FRoot at their section through RootScope and then call the key method that
 * does the work. FRoot therefore changes during const reads too, so one object must not be used by
 * two threads at once. A file that could not be read sets FBroken, which makes UpdateFile move it
 * aside before writing.
 */
#include "xmlinifile.h"

#include "programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sstream>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Callers use c_str() within the same expression, as the returned string dies at its end; pugixml
// copies the names and values it is given.
std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString qstr(const char* s)
{
    return QString::fromUtf8(s);
}

bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// Only names that make well-formed XML are written, so a bad name never makes the whole
// file unreadable at the next start.
bool isXmlName(const QString& name)
{
    // front() needs a character, so the empty name goes first.
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    if (!first.isLetter() && first != u'_')
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            return false;
    }
    // XML reserves names that begin with "xml" in any case. "Font.Size" and "_a1" pass; "2nd", "a
    // b" and "XmlPath" do not.
    return !name.startsWith(u"xml"_s, Qt::CaseInsensitive);
}

// Gives the first text or CDATA directly below the node, passing over child elements. An empty
// handle gives an empty string, so callers need not test for a missing key.
QString firstText(pugi::xml_node node)
{
    return qstr(node.child_value());
}

// A settings file holds sections, keys and their items: a few levels and a few kilobytes.
// Anything far beyond that is not a settings file, and saving an unbounded tree again
// would take unbounded time and room.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
// Texts count as a level too: a root, a section, a key and its value make a depth of 4.
constexpr int MaxDepth = 16;

// Walks the tree in document order with a counter instead of recursion, so the nesting of a file
// cannot exhaust the stack. An empty document passes.
bool withinDepth(const pugi::xml_document& doc)
{
    int depth = 1;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (depth > MaxDepth)
            return false;
        if (const pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        // At the last sibling, climb until a node has a next one. Reaching the document itself
        // means that the whole tree was visited.
        while (!node.next_sibling()) {
            node = node.parent();
            --depth;
            if (!node || node == doc)
                return true;
        }
        node = node.next_sibling();
    }
    return true;
}

// Loads a settings file whose root is named rootName (ignoring case); false for a file that
// is missing, too large, not XML, too deeply nested or foreign.
bool readSettingsDocument(pugi::xml_document& doc, const QString& fileName, const QString& rootName)
{
    const QFileInfo info(fileName);
    // The size is tested before loading, so an oversized file is not read into memory.
    if (!info.exists() || info.size() > MaxFileSize)
        return false;
    // parse_default drops comments, processing instructions and the XML declaration, so a later
    // save writes the file without the first two and has to add the declaration again.
    const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(fileName).constData(),
                                                        pugi::parse_default, pugi::encoding_auto);
    const pugi::xml_node root = doc.document_element();
    // A failed parse can still leave a root element in the document, hence the test of both the
    // result and the root.
    return parsed && root && qstr(root.name()).compare(rootName, Qt::CaseInsensitive) == 0 &&
           withinDepth(doc);
}

// Shared by all instances in the process, because the object that moved the file may be gone by
// the time TakeKeptBrokenFile is called.
QString& keptBrokenFile()
{
    static QString kept;
    return kept;
}

} // namespace

// Makes a section the root that key operations work on, for one call.
class TXmlIniFile::RootScope
{
public:
    // The section may be an empty handle: keyOf then finds nothing, so reads give their defaults
    // and writes store nothing. The scope must be a named local, since a temporary would restore
    // the old root before the key method runs.
    RootScope(const TXmlIniFile& ini, pugi::xml_node section) : ini(ini), saved(ini.FRoot)
    {
        ini.FRoot = section;
    }
    ~RootScope() { ini.FRoot = saved; }
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

private:
    const TXmlIniFile& ini;
    pugi::xml_node saved;
};

// With a DatabaseFolder of "db", "/opt/app/prog.v2.exe" becomes "/opt/app/db/prog.v2.ini": only
// the part after the last dot is cut. An empty DatabaseFolder puts the file beside the program.
QString SettingsFileName(const QString& moduleFileName)
{
    const QFileInfo module(moduleFileName);
    QString folder = module.path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QString database = DatabaseFolder;
    if (!database.isEmpty() && !database.endsWith(u'/'))
        database += u'/';
    QString name = module.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + database + name + u".ini"_s;
}

TXmlIniFile::TXmlIniFile(bool /*useProgramFile*/) : TXmlIniFile(SettingsFileName(ProgramFilePath()))
{}

TXmlIniFile::TXmlIniFile(const QString& settingsFileName) : FFileName(settingsFileName)
{
    // Must be set before load(), which compares the root element with this name.
    FXmlDocName = QFileInfo(FFileName).fileName();
    const qsizetype dot = FXmlDocName.lastIndexOf(u'.');
    if (dot >= 0)
        FXmlDocName.truncate(dot);
    load();
}

TXmlIniFile::~TXmlIniFile()
{
    // The result is not passed on from here. A caller that needs to know whether the save
    // succeeded calls UpdateFile itself, which clears FNeedSave on success.
    if (FNeedSave)
        UpdateFile();
}

void TXmlIniFile::load()
{
    if (readSettingsDocument(FXmlDoc, FFileName, FXmlDocName)) {
        FRoot = FXmlDoc.document_element();
        return;
    }
    // Missing, broken or foreign: start empty. A file with content is kept aside before
    // the next save replaces it.
    FBroken = QFileInfo(FFileName).size() > 0;
    // A failed parse can leave part of a tree behind, which would otherwise be saved along with
    // the new root.
    FXmlDoc.reset();
    FRoot = FXmlDoc.append_child(isXmlName(FXmlDocName) ? utf8(FXmlDocName).c_str() : "plemo");
}

// True means that the file at FFileName may be replaced. On false UpdateFile stops with FBroken
// still set, so the next save tries again.
bool TXmlIniFile::keepBrokenFile()
{
    // Another instance may have kept it, or written a good file, since this one was read.
    pugi::xml_document current;
    if (!QFileInfo::exists(FFileName) || readSettingsDocument(current, FFileName, FXmlDocName))
        return true;
    const QString kept = FFileName + u".broken"_s;
    // QFile::rename does not overwrite, so an earlier kept file has to go first.
    QFile::remove(kept);
    if (!QFile::rename(FFileName, kept))
        return false;
    keptBrokenFile() = kept;
    return true;
}

QString TXmlIniFile::TakeKeptBrokenFile()
{
    return std::exchange(keptBrokenFile(), QString());
}

bool TXmlIniFile::UpdateFile()
{
    if (FBroken) {
        if (!keepBrokenFile())
            return false;
        FBroken = false;
    }
    pugi::xml_node declaration = FXmlDoc.first_child();
    // The declaration is absent after a load and present from this object's first save on, so it
    // is added just once. XML requires it to come first in the document.
    if (declaration.type() != pugi::node_declaration) {
        declaration = FXmlDoc.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
    }
    // Removing and appending leaves a single encoding attribute that agrees with the UTF-8 output
    // below.
    declaration.remove_attribute("encoding");
    declaration.append_attribute("encoding") = "UTF-8";

    std::ostringstream out;
    // One element a line without indentation: the file grows with its content only.
    FXmlDoc.save(out, "", pugi::format_indent, pugi::encoding_utf8);
    const std::string text = out.str();

    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(FFileName).path());
    // Written aside and renamed, so a failed write never leaves half a file.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), qint64(text.size()));
    // commit() also fails when an earlier write failed, so the write above needs no check of its
    // own. FNeedSave stays set on failure.
    if (!file.commit())
        return false;
    FNeedSave = false;
    return true;
}

QString TXmlIniFile::GetRootSection() const
{
    return qstr(FXmlDoc.document_element().name());
}

pugi::xml_node TXmlIniFile::findSection(const QString& section) const
{
    if (isBlank(section))
        return {};
    // Looks below the document element rather than FRoot, so the result does not depend on an
    // active RootScope. Among sections of the same name the first is taken.
    return FXmlDoc.document_element().child(utf8(section).c_str());
}

// Gives an empty handle for a name that cannot be an element; a write under that root then stores
// nothing.
pugi::xml_node TXmlIniFile::ensureSection(const QString& section)
{
    pugi::xml_node node = findSection(section);
    if (!node && isXmlName(section))
        node = FXmlDoc.document_element().append_child(utf8(section).c_str());
    return node;
}

pugi::xml_node TXmlIniFile::keyOf(const QString& key) const
{
    if (!FRoot || isBlank(key))
        return {};
    return FRoot.child(utf8(key).c_str());
}

void TXmlIniFile::removeKey(const QString& key)
{
    if (const pugi::xml_node node = keyOf(key))
        FRoot.remove_child(node);
}

// The key emptied for new content, created when missing; none for an unusable name.
pugi::xml_node TXmlIniFile::replaceKeyChildren(const QString& key)
{
    pugi::xml_node node = keyOf(key);
    if (!node) {
        if (!FRoot || !isXmlName(key))
            return {};
        return FRoot.append_child(utf8(key).c_str());
    }
    // A removed node is no longer valid, so each round asks for the first child again instead of
    // stepping on from the old one. The key itself stays, which keeps its place in the file.
    while (pugi::xml_node child = node.first_child())
        node.remove_child(child);
    while (pugi::xml_attribute attr = node.first_attribute())
        node.remove_attribute(attr);
    return node;
}

void TXmlIniFile::setKeyText(const QString& key, const QString& value)
{
    // Set before the value is compared, so writing an unchanged value also leads to a save.
    FNeedSave = true;
    if (isBlank(key))
        return;
    if (isBlank(value)) {
        removeKey(key);
        return;
    }
    // A key that already holds just this text is left as it is, attributes included. A missing key
    // gives empty handles here and falls through to be created.
    const pugi::xml_node existing = keyOf(key);
    const pugi::xml_node only = existing.first_child();
    if (only && !only.next_sibling() && only.type() == pugi::node_pcdata &&
        firstText(existing) == value)
        return;
    if (pugi::xml_node node = replaceKeyChildren(key))
        node.append_child(pugi::node_pcdata).set_value(utf8(value).c_str());
}

// ---- key-level operations on the current root

QString TXmlIniFile::ReadStrKey(const QString& key, const QString& defaultValue) const
{
    // A key that exists but has no text gives the default as well; KeyExists tells the two apart.
    const QString text = firstText(keyOf(key));
    return text.isEmpty() ? defaultValue : text;
}

QString TXmlIniFile::ReadCDataKey(const QString& key, const QString& defaultValue) const
{
    pugi::xml_node child = keyOf(key).first_child();
    while (child && child.type() != pugi::node_cdata)
        child = child.next_sibling();
    // A text holding "]]>" is written as adjacent sections; they read back as one.
    QByteArray text;
    // pugixml writes "a]]>b" as two sections holding "a]]" and ">b", and joining them restores the
    // text. The loop ends at the first node of another type.
    for (; child && child.type() == pugi::node_cdata; child = child.next_sibling())
        text += child.value();
    return text.isEmpty() ? defaultValue : QString::fromUtf8(text);
}

QStringList TXmlIniFile::ReadKeyValues(const QString& key) const
{
    QStringList lines;
    for (pugi::xml_node child : keyOf(key).children()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString value = firstText(child);
        if (!value.isEmpty())
            lines << qstr(child.name()) + u'=' + value;
    }
    return lines;
}

QString TXmlIniFile::ReadKeySection(const QString& key) const
{
    QString text;
    // A child without text still adds an empty line, which ReadSectionEx later drops.
    for (pugi::xml_node child : keyOf(key).children()) {
        if (child.type() == pugi::node_element)
            text += firstText(child) + u'\n';
    }
    return text;
}

void TXmlIniFile::WriteStrKey(const QString& key, const QString& value)
{
    setKeyText(key, value);
}

void TXmlIniFile::WriteCDataKey(const QString& key, const QString& text)
{
    FNeedSave = true;
    if (isBlank(text)) {
        removeKey(key);
        return;
    }
    if (pugi::xml_node node = replaceKeyChildren(key))
        node.append_child(pugi::node_cdata).set_value(utf8(text).c_str());
}

void TXmlIniFile::WriteKeySection(const QString& key, const QStringList& lines)
{
    FNeedSave = true;
    if (lines.isEmpty()) {
        removeKey(key);
        return;
    }
    pugi::xml_node node = replaceKeyChildren(key);
    if (!node)
        return;
    for (const QString& line : lines) {
        // Splits at the first "=", so "Path=a=b" stores "a=b" under Path. A line without "=" has a
        // blank value and is skipped, as is "=x" for its empty name.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (isBlank(value) || !isXmlName(name))
            continue;
        node.append_child(utf8(name).c_str()).text().set(utf8(value).c_str());
    }
}

void TXmlIniFile::WriteKeyStrings(const QString& key, const QStringList& strings)
{
    FNeedSave = true;
    if (strings.isEmpty()) {
        removeKey(key);
        return;
    }
    pugi::xml_node node = replaceKeyChildren(key);
    if (!node)
        return;
    for (qsizetype i = 0; i < strings.size(); ++i) {
        pugi::xml_node item = node.append_child("Item");
        item.append_attribute("Index") = utf8(QString::number(i)).c_str();
        // An empty string still gets its Item, so the Index values run without gaps: "a", "", "c"
        // give 0, 1 and 2.
        if (!strings[i].isEmpty())
            item.text().set(utf8(strings[i]).c_str());
    }
}

// ---- section operations: the key operations with the section as root

QString TXmlIniFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const
{
    const RootScope scope(*this, findSection(section));
    return ReadStrKey(key, defaultValue);
}

int TXmlIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    // " 12 " gives 12. Missing text, "12px" and "3000000000", which is beyond int, give the
    // default.
    const int value = ReadString(section, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString TXmlIniFile::ReadCDataSection(const QString& section, const QString& key,
                                      const QString& defaultValue) const
{
    const RootScope scope(*this, findSection(section));
    return ReadCDataKey(key, defaultValue);
}

QStringList TXmlIniFile::ReadSectionValues(const QString& section, const QString& key) const
{
    const RootScope scope(*this, findSection(section));
    return ReadKeyValues(key);
}

QString TXmlIniFile::ReadSection(const QString& section, const QString& key) const
{
    const RootScope scope(*this, findSection(section));
    return ReadKeySection(key);
}

QStringList TXmlIniFile::ReadSectionEx(const QString& section, const QString& key) const
{
    static const QRegularExpression lineBreaks(u"[\r\n]+"_s);
    return ReadSection(section, key).split(lineBreaks, Qt::SkipEmptyParts);
}

bool TXmlIniFile::KeyExists(const QString& section, const QString& key) const
{
    const RootScope scope(*this, findSection(section));
    return bool(keyOf(key));
}

void TXmlIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const RootScope scope(*this, ensureSection(section));
    setKeyText(key, value);
}

void TXmlIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TXmlIniFile::WriteCDataSection(const QString& section, const QString& key, const QString& text)
{
    const RootScope scope(*this, ensureSection(section));
    WriteCDataKey(key, text);
}

void TXmlIniFile::WriteStrings(const QString& section, const QString& key,
                               const QStringList& strings)
{
    const RootScope scope(*this, ensureSection(section));
    WriteKeyStrings(key, strings);
}

void TXmlIniFile::WriteSection(const QString& section, const QString& key, const QStringList& lines)
{
    const RootScope scope(*this, ensureSection(section));
    WriteKeySection(key, lines);
}

void TXmlIniFile::DeleteSection(const QString& section)
{
    FNeedSave = true;
    if (const pugi::xml_node node = findSection(section))
        FXmlDoc.document_element().remove_child(node);
}

void TXmlIniFile::DeleteKey(const QString& section, const QString& key)
{
    FNeedSave = true;
    // findSection, not ensureSection: deleting from a missing section must not create it.
    const RootScope scope(*this, findSection(section));
    removeKey(key);
}

QString ReadPrivateSetting(const QString& section, const QString& name)
{
    if (name.isEmpty())
        return {};
    const TXmlIniFile ini;
    // The "=" keeps "Port" from matching "PortName=1". The name is compared ignoring case and the
    // first match wins, while the section must match exactly. The file is read anew at each call.
    const QString prefix = name + u'=';
    for (const QString& line : ini.ReadSectionValues(section, u"PrivateSettings"_s)) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return {};
}
