#pragma once

namespace vorel::testing {

// The rejoin script of data.zip split into three pieces, as system text: 185 bytes once it is
// written in code page 932.
inline constexpr const char* kWorkedExampleScript =
    "@echo off\r\n"
    "REM // -------- \"data.zip\" ファイルを復元するためのバッチファイル\r\n"
    "\r\n"
    "copy /b data.c00 data.zip\r\n"
    "copy /b data.zip+data.c01\r\n"
    "copy /b data.zip+data.c02\r\n"
    "\r\n"
    "REM // -------- 終了\r\n";

}  // namespace vorel::testing
