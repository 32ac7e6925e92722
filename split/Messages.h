#pragma once
#include <string>

#include "platform/MessageService.h"
#include "platform/Runtime.h"
#include "platform/Types.h"

// Every text the program shows in a box, the split engine's and the window's, in one place
// (the file failure's reasons are the platform's). The texts are UTF-8 here; line breaks are
// CR LF.
namespace vorel::messages {

inline constexpr const char* kWarningCaption = "警告";
inline constexpr unsigned kWarningType = MB_OK | MB_ICONEXCLAMATION;      // 48
inline constexpr unsigned kQuestionType = MB_YESNO | MB_ICONEXCLAMATION;  // 52

// Every message about a file begins with its name and this.
inline constexpr const char* kAbout = "について。\r\n\r\n";

inline constexpr const char* kNoSplit =
    "ファイルサイズが分割サイズ以下になっています。\r\nファイルを分割する必要はありません。";

inline constexpr const char* kTooManyPiecesHead =
    "分割後のファイル枚数は、最大で 100 枚までとなっています。\r\n"
    "そのために最小の分割サイズに制限があります。\r\n\r\n分割サイズを、";
inline constexpr const char* kTooManyPiecesTail = " バイト以上にして分割をやり直してください。";

inline constexpr const char* kOverwriteHead = "すでに､構成ファイルの一部が存在しています｡\r\n(＜ ";
inline constexpr const char* kOverwriteTail = " など )\r\n\r\n上書きしますか ？";

inline constexpr const char* kSplitDone = "ファイルの分割が終了しました。";

// Refusals made before anything is written.
inline constexpr const char* kSourceMissing = "ファイルが見つかりません。\r\nこのファイルは分割できません。";
inline constexpr const char* kSourceIsDirectory = "フォルダーは分割できません。";
inline constexpr const char* kSourceTooLarge =
    "ファイルサイズが 2,147,483,648 バイト以上です。\r\nこのファイルは分割できません。";
inline constexpr const char* kNameIsOwnPiece =
    "ファイル名が、分割後のファイル名か復元用バッチファイルの名前と同じです。\r\n"
    "分割すると元のファイルが壊れるため、分割できません。";

inline constexpr const char* kNameTooLong =
    "ファイル名かフォルダーのパスが長すぎるため、分割後のファイル名を作れません。\r\n"
    "このファイルは分割できません。";

// Why a name cannot be written into the rejoin script.
inline constexpr const char* kNameHasForbiddenCharacter =
    "ファイル名に、復元用バッチファイルで扱えない文字 (\" * ? : < > | \\ や制御文字) が含まれています。\r\n"
    "このファイルは分割できません。";
inline constexpr const char* kNameEndsInDotOrSpace =
    "ファイル名がピリオドか空白で終わっています。\r\nこのファイルは分割できません。";
inline constexpr const char* kNameIsDevice =
    "ファイル名がデバイス名 (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9) と同じです。\r\n"
    "このファイルは分割できません。";
inline constexpr const char* kNameEmpty = "ファイル名がありません。\r\nこのファイルは分割できません。";
inline constexpr const char* kNameNotInCodePage932 =
    "ファイル名に、コードページ 932 (シフト JIS) で表せない文字が含まれています。\r\n"
    "このファイルは分割できません。";

// name + "について。\r\n\r\n" + body.
inline std::string AboutFile(const std::string& name, const std::string& body) {
    return name + kAbout + body;
}

// --- The window's own texts ---

// The settings dialog's OK with a size below 1.
inline constexpr const char* kSizeBelowOne = "分割サイズは、1 バイト以上としてください。";

// Before the description of an unexpected failure, in the box that reports it.
inline constexpr const char* kCannotContinue = "処理を続けられませんでした。\r\n";

// Closing the window while a split runs.
inline constexpr const char* kStopQuestion = "ファイルの分割中です。\r\n分割を中止して終了しますか ？";

// A drop of more files than the list holds: kept were taken, left were not.
inline std::string TooManyFiles(int kept, int left) {
    return "一度に登録できるファイルは " + crt::_itoa(kept) + " 個までです。\r\n\r\n最初の " +
           crt::_itoa(kept) + " 個を登録し、残りの " + crt::_itoa(left) + " 個は登録しませんでした。";
}

// A command line none of whose items is a file that can be split.
inline constexpr const char* kNothingToSplit =
    "分割するファイルがありません。\r\n\r\nフォルダーや見つからないファイルは分割できません。";

// The help command found no help.html, neither in startDir nor installed.
inline std::string HelpDocumentMissing(const std::string& startDir) {
    return "ヘルプ ファイル help.html が見つかりません。\r\n"
           "Vorel を起動したフォルダー (" + startDir + ") に help.html を置いてください。";
}

// No program could open the document at path.
inline std::string NoProgramFor(const std::string& path) {
    return path + " について。\r\n"
                  "HTML 文書を開くプログラムが見つかりません。\r\n"
                  "ブラウザーを既定のプログラムとして設定してください。";
}

// Shows text in a warning box ("警告", OK) through messages.
inline void Warn(MessageService& messages, const std::string& text) {
    messages.MessageBox(text, kWarningCaption, kWarningType);
}

}  // namespace vorel::messages
