/*
 * Compares each table named in a structure file with the database and restructures those that
 * differ. Planning comes first: attributes are sorted so that they can be searched, planDataSet
 * edits a copy of the current definition, and validation ends each plan. PatchDatabase applies the
 * collected plans together and deletes the file last, while PatchoneDataSet plans and applies a
 * single element. Fields are added or altered but not removed, whereas indexes the file does not
 * name are dropped.
 */
#include "patchdatabase.h"

#include "aliasfiles.h"
#include "base/codepage1251.h"
#include "base/langtext.h"
#include "dbdatabase.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SqlFilterClass = u"TnxSqlFilterDescriptor"_s;

// Inner quotes are doubled so that the text stays one SQL literal: it's becomes 'it''s'.
QString quotedSql(const QString& text)
{
    return u'\'' + QString(text).replace(u"'"_s, u"''"_s) + u'\'';
}

// The filter as structure files write it: "TnxSqlFilterDescriptor.Create('condition')".
QString filterText(const QString& condition)
{
    return condition.isEmpty() ? QString()
                               : u"%1.Create(%2)"_s.arg(SqlFilterClass, quotedSql(condition));
}

QString decodeReferences(QString text)
{
    // The ampersand is decoded last: done first, &amp;lt; would become &lt; and then <, one level
    // too many.
    return text.replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&apos;"_s, u"'"_s)
        .replace(u"&amp;"_s, u"&"_s);
}

QString unquoted(QString text)
{
    text = text.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2);
    return text;
}

// The SQL condition of a filter attribute.
QString conditionOf(const QString& filter)
{
    // Lower case lets the class name match in any spelling. For
    // TnxSqlFilterDescriptor.Create('code = ''x''') the text between the first and last
    // parenthesis is 'code = ''x''', which loses its outer quotes and then the doubling to give
    // code = 'x'. A filter without the class name is taken as the condition itself.
    QString text = unquoted(decodeReferences(filter)).toLower();
    if (text.contains(u"tnxsql"_s)) {
        const qsizetype open = text.indexOf(u'(');
        const qsizetype close = text.lastIndexOf(u')');
        text = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
        text = unquoted(text).replace(u"''"_s, u"'"_s);
    }
    return text.trimmed();
}

// A constant default in the form the table layer reads back.
QString defaultFor(TFieldType type, const QString& text)
{
    if (text.isEmpty())
        return {};
    if (type == TFieldType::Boolean)
        return text.startsWith(u'T') ? u"true"_s : u"false"_s;
    if (IsIntegerType(type) && type != TFieldType::AutoInc) {
        bool ok = false;
        const qint64 value = type == TFieldType::Int64 ? text.toLongLong(&ok) : text.toInt(&ok);
        // Text that is not a whole number, or does not fit the type, becomes 0.
        return QString::number(ok ? value : 0);
    }
    if (IsFloatType(type)) {
        QString number = text;
        // Either decimal mark is accepted, but only the first is changed: 1,5 gives 1.5, while
        // 1,234.5 becomes 1.234.5, fails to parse and gives 0. Seventeen significant digits bring
        // a double back exactly, so 0,1 is written as 0.10000000000000001.
        const qsizetype separator = number.indexOf(QRegularExpression(u"[,.]"_s));
        if (separator >= 0)
            number[separator] = u'.';
        bool ok = false;
        const double value = number.toDouble(&ok);
        return QString::number(ok ? value : 0.0, 'g', 17);
    }
    if (type == TFieldType::ShortString || type == TFieldType::NullString ||
        type == TFieldType::WideString)
        return text;
    return {};
}

// Compares in the file's own form: filterText wraps the stored condition again and the duplicate
// mode is turned back into its name. An index for which isRecordReference holds counts as matching
// whatever the file says, so applyIndex leaves it as it is.
bool sameIndex(const TIndexDef& current, const TXmlAttributes& attrs)
{
    if (current.isRecordReference())
        return true;
    return current.fields.join(u';') == XmlValue(attrs, u"indexfieldnames"_s) &&
           filterText(current.filter) == XmlValue(attrs, u"filter"_s) &&
           IndexDupsName(current.dups) == XmlValue(attrs, u"iddups"_s);
}

// A requested default position counts in the final index list, after removals.
bool applyIndex(TTableDef& def, const TXmlAttributes& attrs, QList<bool>& kept, int& changes,
                int& defaultIndex, QString* error)
{
    const QString name = XmlValue(attrs, u"indexname"_s);
    const int existing = def.indexIndex(name);
    if (existing >= 0) {
        // Marked before the comparison, because an index the file names must survive the removal
        // in planDataSet whether or not it changes.
        kept[existing] = true;
        if (sameIndex(def.indexes[existing], attrs))
            return true;
    }
    ++changes;
    const auto dups = IndexDupsFromName(XmlValue(attrs, u"iddups"_s));
    if (!dups) {
        *error = u"unknown duplicate mode of index %1"_s.arg(name);
        return false;
    }
    const QString fields = XmlValue(attrs, u"indexfieldnames"_s);
    const QString filter = XmlValue(attrs, u"filter"_s);
    TIndexDef index{name, fields.isEmpty() ? QStringList() : fields.split(u';'), *dups,
                    filter.isEmpty() ? QString() : conditionOf(filter)};
    if (existing >= 0) {
        def.indexes[existing] = index;
    } else {
        def.indexes.append(index);
        // kept must stay as long as def.indexes: planDataSet reads both by the same position.
        kept.append(true);
    }
    bool ok = false;
    // A missing or non-numeric position leaves the earlier request standing; among several valid
    // ones the last wins.
    const int position = XmlValue(attrs, u"default"_s).toInt(&ok);
    if (ok && position >= 0)
        defaultIndex = position;
    return true;
}

// Adds a missing field, or updates type, units and decimals of an existing one as a single change.
// An existing field keeps its stored name and default: the lookup ignores case, and fdDefaultValue
// is read only for a new field. Missing or unreadable sizes count as 0.
bool applyField(TTableDef& def, const TXmlAttributes& attrs, int& changes, QString* error)
{
    const QString name = XmlValue(attrs, u"name"_s);
    const auto type = FieldTypeFromName(XmlValue(attrs, u"type"_s));
    if (!type) {
        *error = u"unknown type of field %1"_s.arg(name);
        return false;
    }
    const int units = XmlValue(attrs, u"fdUnits"_s).toInt();
    const int decimals = XmlValue(attrs, u"fdDecPl"_s).toInt();
    const int existing = def.fieldIndex(name);
    if (existing < 0) {
        ++changes;
        def.fields.append({name, *type, units, decimals,
                           defaultFor(*type, XmlValue(attrs, u"fdDefaultValue"_s))});
        return true;
    }
    TFieldDef& field = def.fields[existing];
    if (field.type != *type || field.units != units || field.decimals != decimals) {
        field.type = *type;
        field.units = units;
        field.decimals = decimals;
        ++changes;
    }
    return true;
}

// Structure files declare their encoding; windows-1251 is read through our own table.
std::string utf8Text(const QByteArray& bytes)
{
    static const QRegularExpression declared(u"^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)"_s);
    // Latin-1 turns each byte into one character, so the declaration can be searched before
    // decoding, and the offsets found also fit the windows-1251 text, where a byte is one
    // character too. The declared name is then replaced because the result is handed on as UTF-8.
    const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
    if (m.hasMatch() && m.captured(1).compare(u"windows-1251"_s, Qt::CaseInsensitive) == 0) {
        QString text = FromCp1251(bytes);
        text.replace(m.capturedStart(1), m.capturedLength(1), u"UTF-8"_s);
        return text.toStdString();
    }
    return bytes.toStdString();
}

} // namespace

TXmlAttributes SortedAttributes(const pugi::xml_node& element)
{
    TXmlAttributes attributes;
    for (const pugi::xml_attribute& a : element.attributes())
        attributes.emplace_back(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    // The stable sort keeps names that differ only by case in file order, so XmlValue finds the
    // first one written.
    std::stable_sort(attributes.begin(), attributes.end(), [](const auto& x, const auto& y) {
        return x.first.compare(y.first, Qt::CaseInsensitive) < 0;
    });
    return attributes;
}

QString XmlValue(const TXmlAttributes& attributes, const QString& name)
{
    // The binary search needs the list sorted by this same comparison, as SortedAttributes leaves
    // it. An absent attribute and an empty one look alike to the caller.
    const auto it = std::lower_bound(attributes.begin(), attributes.end(), name,
                                     [](const auto& pair, const QString& key) {
                                         return pair.first.compare(key, Qt::CaseInsensitive) < 0;
                                     });
    if (it != attributes.end() && it->first.compare(name, Qt::CaseInsensitive) == 0)
        return it->second;
    return {};
}

namespace {

// The new definition of one table element, without touching the database. No definition
// (and true) when the table is missing or already matches.
bool planDataSet(const pugi::xml_node& table, TDbDatabase& db, std::optional<TTableDef>* planned,
                 QString* error, int* changesFound)
{
    planned->reset();
    const QString name = QString::fromUtf8(table.name());
    if (!db.tableExists(name))
        return true;
    auto current = db.tableDef(name);
    if (!current)
        return true;
    TTableDef def = *current;
    QList<bool> kept(def.indexes.size(), false);
    int changes = 0;
    int defaultIndex = -1;
    for (const pugi::xml_node& child : table.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const TXmlAttributes attrs = SortedAttributes(child);
        const bool applied = std::string_view(child.name()) == "fields"
                                 ? applyField(def, attrs, changes, error)
                                 : applyIndex(def, attrs, kept, changes, defaultIndex, error);
        if (!applied)
            return false;
    }
    // Runs from the end so that a removal does not shift entries still to be checked against kept.
    // With kept true, false, true, position 1 goes after 2 was looked at, and 0 is still in place.
    for (qsizetype i = def.indexes.size() - 1; i >= 0; --i) {
        if (kept[i])
            continue;
        def.indexes.removeAt(i);
        ++changes;
    }
    // Positions can be judged only now: with two indexes left, a requested 2 is ignored and a
    // current default of 2 becomes -1.
    if (defaultIndex >= 0 && defaultIndex < def.indexes.size())
        def.defaultIndex = defaultIndex;
    else if (def.defaultIndex >= def.indexes.size())
        def.defaultIndex = -1;
    // Written only for a table that was found and whose children were all accepted; otherwise the
    // caller's value stands.
    if (changesFound)
        *changesFound = changes;
    if (changes == 0)
        return true;
    if (const QString problem = def.validate(); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    *planned = std::move(def);
    return true;
}

} // namespace

bool PatchoneDataSet(const pugi::xml_node& table, TDbDatabase& db, QString* error,
                     int* changesFound)
{
    QString problem;
    std::optional<TTableDef> planned;
    if (!planDataSet(table, db, &planned, &problem, changesFound) ||
        (planned && !db.restructureTable(*planned))) {
        // An empty problem means planning succeeded and restructureTable failed, so the reason
        // comes from the database.
        if (error)
            *error = problem.isEmpty() ? db.lastError() : problem;
        return false;
    }
    return true;
}

int PatchDatabase(TDbDatabase& db, TAliasFiles& files, const QString& alias,
                  const QString& fileName, QString* error)
{
    std::unique_ptr<QIODevice> file = files.openRead(fileName);
    if (!file)
        return 0;
    // readAll reports no error by itself; a short read shows only when the byte count is compared
    // with this size.
    const qint64 size = file->size();
    const QByteArray bytes = file->readAll();
    // Closed before the deletion at the end, which can fail on Windows while the file is open.
    file.reset();
    const auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return 1;
    };
    pugi::xml_document doc;
    const std::string text = utf8Text(bytes);
    if (bytes.size() != size || !doc.load_buffer(text.data(), text.size()) ||
        !doc.document_element())
        return failed(PickLangText(u"Не удалось загрузить описатель из %1|Не вдалося завантажити "
                                   u"опис структури з %1")
                          .arg(fileName));
    const pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()) != alias)
        return failed(PickLangText(u"Описатель %1 содержит неверный корневой узел %2|Опис "
                                   u"структури %1 містить неправильний кореневий вузол %2")
                          .arg(fileName, QString::fromUtf8(root.name())));
    // The whole file is checked before anything changes, then applied in one transaction:
    // a fault anywhere leaves every table as it was and the file for the next try.
    QList<TTableDef> changed;
    for (const pugi::xml_node& table : root.children()) {
        if (table.type() != pugi::node_element)
            continue;
        QString problem;
        std::optional<TTableDef> planned;
        if (!planDataSet(table, db, &planned, &problem, nullptr))
            return failed(problem);
        if (planned)
            changed << std::move(*planned);
    }
    if (!changed.isEmpty()) {
        TDbTransaction transaction(db);
        bool done = transaction.isActive();
        // After one failure done stays false, so the remaining tables and the commit are skipped.
        for (const TTableDef& def : std::as_const(changed))
            done = done && db.restructureTable(def);
        done = done && transaction.commit();
        if (!done) {
            // The reason is fetched before the rollback, itself a database operation that could
            // replace it.
            const QString problem = db.lastError();
            db.rollback();
            db.forgetDefinitions();
            return failed(problem);
        }
    }
    // The tables are already committed here, so a failed deletion returns 1 while the new
    // structure stays; the next run plans against the changed tables.
    if (!files.deleteFile(fileName))
        return failed(u"cannot delete %1"_s.arg(fileName));
    return 0;
}
