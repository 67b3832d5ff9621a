#pragma once

#include <QString>

class TDbDatabase;

// A certificate open for editing is locked for every other user until its editor closes it
// or its session ends. The refusals are bilingual texts for the message box.
inline const QString EditLockedText =
    QStringLiteral("Выбранный сертификат уже находится в состоянии редактирования.|"
                   "Обраний сертифікат вже перебуває у стані редагування.");
inline const QString DeleteLockedText = QStringLiteral(
    "Удалить данные невозможно. Запись заблокирована.|Вилучити дані неможливо. Запис заблоковано.");

// Empty when this session may edit the certificate (it then holds its lock); otherwise the
// refusal text.
QString BeginEditCertificate(TDbDatabase& db, qint64 corId);
void EndEditCertificate(TDbDatabase& db, qint64 corId);
// Empty when no other session edits the certificate; otherwise the refusal text.
QString CheckDeleteCertificate(TDbDatabase& db, qint64 corId);
