#pragma once

#include <QStringList>

// A user's short list of a directory: values of its short-list field, sorted and without
// duplicates.
class TDirShortList
{
public:
    bool contains(const QString& value) const;
    // True when the value was not there yet.
    bool add(const QString& value);
    bool remove(const QString& value);
    bool isEmpty() const { return FValues.isEmpty(); }
    int size() const { return int(FValues.size()); }
    const QStringList& values() const { return FValues; }

private:
    QStringList FValues;
};

// A directory's stored user settings ("freedir<n>" lines).
struct TDirUserSettings
{
    TDirShortList shortList;
    QStringList history; // search history, newest first
    bool shortView = false;
    int loadedShortItems = 0;
};

inline constexpr int MaxSearchHistory = 10;

TDirUserSettings ReadDirUserSettings(int dirId, const QStringList& lines);
// writeShortView false leaves the view mode out (it was forced by the opener).
QStringList BuildDirUserSettings(const TDirUserSettings& settings, bool writeShortView);
// Moves a search text to the top of the history.
void RememberSearch(QStringList& history, const QString& text);
