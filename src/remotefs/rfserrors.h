#pragma once

#include <QtGlobal>

// Results of the remote file operations: 0 or a Windows system error code, as the other side
// of the channel has always understood them, plus the plugin's own "unknown handle".
namespace RfsError {
inline constexpr quint32 Ok = 0;
inline constexpr quint32 InvalidFunction = 1;
inline constexpr quint32 FileNotFound = 2;
inline constexpr quint32 PathNotFound = 3;
inline constexpr quint32 AccessDenied = 5;
inline constexpr quint32 InvalidData = 13;
inline constexpr quint32 WriteFault = 29;
inline constexpr quint32 ReadFault = 30;
inline constexpr quint32 GenFailure = 31;
inline constexpr quint32 SharingViolation = 32;
inline constexpr quint32 UnexpectedNetError = 59;
inline constexpr quint32 FileExists = 80;
inline constexpr quint32 InvalidParameter = 87;
inline constexpr quint32 DiskFull = 112;
inline constexpr quint32 InvalidName = 123;
inline constexpr quint32 DirNotEmpty = 145;
inline constexpr quint32 AlreadyExists = 183;
inline constexpr quint32 FilenameTooLong = 206;
inline constexpr quint32 Directory = 267;
inline constexpr quint32 UnknownHandle = 65535;
} // namespace RfsError

// File open modes as the program passes them.
namespace RfsMode {
inline constexpr quint32 OpenRead = 0x0000;
inline constexpr quint32 OpenWrite = 0x0001;
inline constexpr quint32 OpenReadWrite = 0x0002;
inline constexpr quint32 ShareExclusive = 0x0010;
inline constexpr quint32 ShareDenyWrite = 0x0020;
inline constexpr quint32 ShareDenyRead = 0x0030;
inline constexpr quint32 ShareDenyNone = 0x0040;
// Shared reading, the way the program reads the structure file.
inline constexpr quint32 ReadShared = OpenRead | ShareDenyNone;
inline constexpr quint32 Create = 0xFF00;
// Any mode above one byte creates (or truncates) the file.
inline constexpr bool isCreate(quint32 mode)
{
    return mode > 0xFF;
}
} // namespace RfsMode

// File attributes as Windows numbers them.
namespace RfsAttr {
inline constexpr qint32 ReadOnly = 0x01;
inline constexpr qint32 Hidden = 0x02;
inline constexpr qint32 System = 0x04;
inline constexpr qint32 Directory = 0x10;
inline constexpr qint32 Archive = 0x20;
} // namespace RfsAttr

// Request message numbers; a reply carries the number of its request.
namespace RfsMsg {
inline constexpr quint32 Open = 5097;
inline constexpr quint32 Close = 5098;
inline constexpr quint32 GetSize = 5099;
inline constexpr quint32 Read = 5100;
inline constexpr quint32 Write = 5101;
inline constexpr quint32 SetSize = 5102;
inline constexpr quint32 FileExists = 5103;
inline constexpr quint32 DeleteFile = 5104;
inline constexpr quint32 RenameFile = 5105;
inline constexpr quint32 CopyFile = 5106;
inline constexpr quint32 GetDirectory = 5107;
inline constexpr quint32 MakeDirectory = 5108;
inline constexpr quint32 GetFileAttributes = 5109;
inline constexpr quint32 SetFileAttributes = 5110;
inline constexpr quint32 RemoveDirectory = 5111;
} // namespace RfsMsg
