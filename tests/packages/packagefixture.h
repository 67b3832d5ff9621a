#pragma once

#include "support/testdatabase.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A certificate database of one engine with a stored certificate, and helpers that make and
// take apart packages.
class PackageTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override;

    TDbDatabase& db() { return *test.db(); }
    int count(const QString& table);
    // Row counts of every certificate table, to show that nothing changed.
    QList<int> counts();
    // Stores a certificate with an exporter, a consignee (when wanted) and goods lines.
    qint64 storeCertificate(bool withConsignee = true,
                            const QString& exporterCountry = QStringLiteral("UA"));
    void addCountry(const QString& code, const QString& name);
    // Attaches a document with pages made of the given bytes (empty bytes: a missing file).
    void attach(qint64 corId, const QString& number,
                const QList<QPair<QString, QByteArray>>& pages);
    QString path(const QString& name) const { return dir.filePath(name); }

    TestDatabase test{GetParam()};
    QTemporaryDir dir;
};

// The entries of an archive file in order, with their bytes.
QList<QPair<QString, QByteArray>> ReadArchive(const QString& fileName);
// Writes entries as an archive; returns the file's bytes.
QByteArray WriteArchive(const QString& fileName, const QList<QPair<QString, QByteArray>>& entries);
QByteArray FileBytes(const QString& fileName);
