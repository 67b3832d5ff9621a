#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TXmlIniFile;

// Stores a window's placement and its own "name=value" settings in a section of the
// settings file. With skipExtras false the search history ("FindCombo") and the ribbon's
// style ("Ribbon") are stored too. Never fails loudly.
void SaveFormSettings(QWidget* window, const QString& section, const QStringList& settings,
                      bool skipExtras = false);
void SaveFormSettings(TXmlIniFile& ini, QWidget* window, const QString& section,
                      const QStringList& settings, bool skipExtras = false);

// Restores the placement (kept on the work area; centred when none is stored) and the
// extras, and returns the window's stored settings lines.
QStringList LoadFormSettings(QWidget* window, const QString& section, bool ribbonTabs = true);
QStringList LoadFormSettings(const TXmlIniFile& ini, QWidget* window, const QString& section,
                             bool ribbonTabs = true);
