#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// The settings file name for a program file: <its folder>/database/<its name>.ini.
QString SettingsFileName(const QString& moduleFileName);

// INI-like sections and keys over the XML settings file. Read at construction, written at
// destruction when something was written. Element names match case-sensitively; a blank
// value is never stored.
class TXmlIniFile
{
public:
    // Settings of the program file (true) or of the current module (false); on this
    // platform both are the program's.
    explicit TXmlIniFile(bool useProgramFile = true);
    // Settings kept in the given file; its name without extension names the root element.
    explicit TXmlIniFile(const QString& settingsFileName);
    TXmlIniFile(const char*) = delete;
    ~TXmlIniFile();

    TXmlIniFile(const TXmlIniFile&) = delete;
    TXmlIniFile& operator=(const TXmlIniFile&) = delete;

    QString FileName() const { return FFileName; }
    QString GetRootSection() const;
    bool NeedSave() const { return FNeedSave; }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    QString ReadCDataSection(const QString& section, const QString& key,
                             const QString& defaultValue = {}) const;
    // "name=value" for every child of a key section that holds text.
    QStringList ReadSectionValues(const QString& section, const QString& key) const;
    // The texts of a key section's children, each followed by a line break.
    QString ReadSection(const QString& section, const QString& key) const;
    // ReadSection split into its non-empty lines.
    QStringList ReadSectionEx(const QString& section, const QString& key) const;
    bool KeyExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteCDataSection(const QString& section, const QString& key, const QString& text);
    void WriteStrings(const QString& section, const QString& key, const QStringList& strings);
    // Lines "name=value"; lines with blank values add nothing.
    void WriteSection(const QString& section, const QString& key, const QStringList& lines);
    void DeleteSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // The same on keys directly below the current root.
    QString ReadStrKey(const QString& key, const QString& defaultValue = {}) const;
    QString ReadCDataKey(const QString& key, const QString& defaultValue = {}) const;
    QStringList ReadKeyValues(const QString& key) const;
    QString ReadKeySection(const QString& key) const;
    void WriteStrKey(const QString& key, const QString& value);
    void WriteCDataKey(const QString& key, const QString& text);
    void WriteKeySection(const QString& key, const QStringList& lines);
    void WriteKeyStrings(const QString& key, const QStringList& strings);

    // Writes the file now; false when it could not be written. A file that could not be
    // read is first kept beside it as "<name>.broken".
    bool UpdateFile();

    // The path a file that could not be read was kept under, once: the first call after
    // it was kept gives the path, later calls give an empty string until another one is.
    static QString TakeKeptBrokenFile();

private:
    class RootScope;

    void load();
    pugi::xml_node findSection(const QString& section) const;
    pugi::xml_node ensureSection(const QString& section);
    pugi::xml_node keyOf(const QString& key) const;
    pugi::xml_node replaceKeyChildren(const QString& key);
    void setKeyText(const QString& key, const QString& value);
    void removeKey(const QString& key);
    bool keepBrokenFile();

    QString FFileName;
    QString FXmlDocName;
    pugi::xml_document FXmlDoc;
    mutable pugi::xml_node FRoot;
    bool FNeedSave = false;
    bool FBroken = false; // the file had content that could not be read
};

// One name's value in the "PrivateSettings" of a section of the program's settings file.
QString ReadPrivateSetting(const QString& section, const QString& name);
