/*
 * Decodes one request frame, calls the matching server plugin method and encodes the outcome as a
 * reply with the request's number. Each known request has its arguments read in the order the
 * client wrote them, and the frame must end there before the plugin is called. Values follow the
 * header only when the result is Ok, because the client rejects a failure with trailing bytes.
 * Opening and the operations on handles are given the session number; those on paths are not.
 */
#include "remotefs/rfscmdhandler.h"

#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfsserverplugin.h"

namespace {

// Builds a reply of the header alone. It also serves successful operations that return no values:
// a Close that worked sends 5098 and 0.
QByteArray failure(quint32 number, quint32 result)
{
    return TRfsWriter::reply(number, result).frame();
}

} // namespace

QByteArray TpsnxRFSPluginCmdHandler::handle(quint32 sessionId, QByteArrayView request)
{
    TRfsReader in(request);
    quint32 number = 0;
    // Without a readable header there is no number to echo, so the reply carries 0, which no
    // RfsMsg constant uses.
    if (!in.header(number))
        return failure(0, RfsError::InvalidParameter);
    const QByteArray broken = failure(number, RfsError::InvalidParameter);

    switch (number) {
    case RfsMsg::Open: {
        QString name;
        quint32 mode = 0;
        if (!in.string(name).uint32(mode).complete())
            return broken;
        quint64 handle = 0;
        // The session number comes from the caller of handle, not from the frame, so a request has
        // no field for naming another session.
        const quint32 result = FPlugin.OpenEx(sessionId, name, mode, handle);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.uint64(handle);
        return out.frame();
    }
    case RfsMsg::Close: {
        quint64 handle = 0;
        if (!in.uint64(handle).complete())
            return broken;
        return failure(number, FPlugin.CloseFor(sessionId, handle));
    }
    case RfsMsg::GetSize: {
        quint64 handle = 0;
        if (!in.uint64(handle).complete())
            return broken;
        qint64 size = 0;
        const quint32 result = FPlugin.GetSizeFor(sessionId, handle, size);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.int64(size);
        return out.frame();
    }
    case RfsMsg::Read: {
        quint64 handle = 0;
        quint32 offset = 0, count = 0;
        if (!in.uint64(handle).uint32(offset).uint32(count).complete())
            return broken;
        // The count decides an allocation: hold it to what one reply may carry.
        if (count > quint32(RfsLimits::MaxBlock))
            return broken;
        // The buffer starts uninitialised and only its first done bytes are sent: with count 4096
        // and done 100, the reply holds 100 and a 100-byte block. readFor must not report more
        // than count, or first would reach past the buffer.
        QByteArray buffer(qsizetype(count), Qt::Uninitialized);
        quint32 done = 0;
        const quint32 result =
            FPlugin.readFor(sessionId, handle, buffer.data(), offset, count, done);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.uint32(done).block(QByteArrayView(buffer).first(qsizetype(done)));
        return out.frame();
    }
    case RfsMsg::Write: {
        quint64 handle = 0;
        quint32 offset = 0, count = 0;
        QByteArray data;
        if (!in.uint64(handle).uint32(offset).uint32(count).block(data).complete())
            return broken;
        // writeFor is told to take count bytes from data, so a count beyond the block would read
        // past its end: 10 with an 8-byte block is refused. A smaller count is accepted and the
        // rest of the block goes unused.
        if (qsizetype(count) > data.size())
            return broken;
        quint32 done = 0;
        const quint32 result =
            FPlugin.writeFor(sessionId, handle, data.constData(), offset, count, done);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.uint32(done);
        return out.frame();
    }
    case RfsMsg::SetSize: {
        quint64 handle = 0;
        qint64 size = 0;
        if (!in.uint64(handle).int64(size).complete())
            return broken;
        return failure(number, FPlugin.SetSizeFor(sessionId, handle, size));
    }
    case RfsMsg::FileExists: {
        QString name;
        if (!in.string(name).complete())
            return broken;
        bool exists = false;
        const quint32 result = FPlugin.FileExists(name, exists);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.boolean(exists);
        return out.frame();
    }
    case RfsMsg::DeleteFile:
    case RfsMsg::MakeDirectory:
    case RfsMsg::RemoveDirectory: {
        QString path;
        if (!in.string(path).complete())
            return broken;
        // The three requests share one layout, a single path, and are told apart only here. A
        // further case label added above would end in RemoveDirectory unless it is tested here
        // too.
        const quint32 result = number == RfsMsg::DeleteFile      ? FPlugin.DeleteFile(path)
                               : number == RfsMsg::MakeDirectory ? FPlugin.MakeDirectory(path)
                                                                 : FPlugin.RemoveDirectory(path);
        return failure(number, result);
    }
    case RfsMsg::RenameFile:
    case RfsMsg::CopyFile: {
        QString from, to;
        if (!in.string(from).string(to).complete())
            return broken;
        return failure(number, number == RfsMsg::RenameFile ? FPlugin.RenameFile(from, to)
                                                            : FPlugin.CopyFile(from, to));
    }
    case RfsMsg::GetDirectory: {
        QString mask;
        qint32 attributes = 0;
        if (!in.string(mask).int32(attributes).complete())
            return broken;
        TnxRFSRemoteDir list;
        const quint32 result = FPlugin.GetDirectory(mask, attributes, list);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.dir(list);
        return out.frame();
    }
    case RfsMsg::GetFileAttributes: {
        QString path;
        if (!in.string(path).complete())
            return broken;
        qint32 attributes = 0, time = 0;
        const quint32 result = FPlugin.GetFileAttributes(path, attributes, time);
        TRfsWriter out = TRfsWriter::reply(number, result);
        if (result == RfsError::Ok)
            out.int32(attributes).int32(time);
        return out.frame();
    }
    case RfsMsg::SetFileAttributes: {
        QString path;
        qint32 attributes = 0, time = 0;
        if (!in.string(path).int32(attributes).int32(time).complete())
            return broken;
        return failure(number, FPlugin.SetFileAttributes(path, attributes, time));
    }
    default:
        // The unknown number is echoed, so the reply passes the client's number check and the
        // caller sees InvalidFunction, not InvalidData.
        return failure(number, RfsError::InvalidFunction);
    }
}

void TpsnxRFSPluginCmdHandler::sessionEnded(quint32 sessionId)
{
    FPlugin.removeSession(sessionId);
}
