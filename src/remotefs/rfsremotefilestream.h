#pragma once

#include <QIODevice>

class TpsAbstractRFSPlugin;

// A remote file as a random-access device: each read or write is one request at the current
// position. A failed request makes the call fail with its result in lastResult(); an unknown
// handle reads "Invalid Remote File Stream Handle" in errorString().
class TpsnxRemoteFileStream : public QIODevice
{
    Q_OBJECT
public:
    enum SeekOrigin
    {
        FromBeginning = 0,
        FromCurrent = 1,
        FromEnd = 2
    };

    explicit TpsnxRemoteFileStream(QObject* parent = nullptr);
    ~TpsnxRemoteFileStream() override;

    // Opens aFileName through aPlugIn with the file open mode aMode; the plugin must outlive
    // the stream.
    bool CreateEx(TpsAbstractRFSPlugin* aPlugIn, quint32 aMode, const QString& aFileName);

    // The new position, or -1.
    qint64 Seek(qint64 offset, SeekOrigin origin);
    // -1 when the server cannot tell.
    qint64 GetSize();
    // Sent to the server; the position then becomes 0.
    bool SetSize(qint64 size);

    quint64 handle() const { return FHandle; }
    QString fileName() const { return FFileName; }
    quint32 mode() const { return FMode; }
    quint32 lastResult() const { return FLastResult; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    void close() override;

    static QString invalidHandleText();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // False for any result but 0, with the error text set.
    bool succeeded(quint32 result);

    TpsAbstractRFSPlugin* FPlugin = nullptr;
    QString FFileName;
    quint32 FMode = 0;
    quint64 FHandle = 0;
    qint64 FPosition = 0;
    quint32 FLastResult = 0;
};
