#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// A stream has no size to check beforehand: it is stopped where it reaches the limit.
inline constexpr const char* kStreamTooLongHead = "分割後のファイル枚数が最大の ";
inline constexpr const char* kStreamTooLongTail =
    " 枚を超えるため、分割を中止しました。\r\n書き込んだ構成ファイルは削除しました。\r\n\r\n"
    "分割サイズを大きくして分割をやり直してください。";

inline constexpr const char* kOverwriteHead = "すでに､構成ファイルの一部が存在しています｡\r\n(＜ ";
inline constexpr const char* kOverwriteTail = " など )\r\n\r\n上書きしますか ？";

inline constexpr const char* kSplitDone = "ファイルの分割が終了しました。";

// Before the overwrite question, when the pieces there were cut from another file: that file's
// NamedFile comes between the two.
inline constexpr const char* kOtherSourcesPiecesHead = "すでにある構成ファイルは、別のファイルを分割したものです。";
inline constexpr const char* kOtherSourcesPiecesTail = "上書きすると、そのファイルは復元できなくなります。";

// Refusals made before anything is written.
inline constexpr const char* kSourceMissing = "ファイルが見つかりません。\r\nこのファイルは分割できません。";
inline constexpr const char* kSourceIsDirectory = "フォルダーは分割できません。";
inline constexpr const char* kNameIsOwnPiece =
    "ファイル名が、構成ファイルの名前か復元用バッチファイルの名前と同じです。\r\n"
    "分割すると元のファイルが壊れるため、分割できません。";

// The free room of the destination, with the room needed and the room there is in between.
inline constexpr const char* kNoRoomHead =
    "分割先のディスクの空き容量が足りません。\r\n分割には ";
inline constexpr const char* kNoRoomMiddle = " バイトが必要ですが、空き容量は ";
inline constexpr const char* kNoRoomTail = " バイトです。\r\nこのファイルは分割できません。";
inline constexpr const char* kSourceNotRegular =
    "通常のファイルではありません (FIFO、デバイス、ソケット、/proc のファイルなど)。\r\n"
    "このファイルは分割できません。";

// Refusals for what already has the name of a piece or of the script; each is followed by
// NamedFile(that name), a line break and its closing line.
inline constexpr const char* kOutputIsSource =
    "構成ファイルか復元用バッチファイルの名前が、このファイルそのものを指しています。";
inline constexpr const char* kOutputIsSourceClosing = "分割すると元のファイルが壊れるため、分割できません。";
inline constexpr const char* kOutputNotRegular =
    "構成ファイルか復元用バッチファイルの名前に、通常のファイルではないもの (フォルダー、FIFO、デバイスなど) があります。";
inline constexpr const char* kOutputsCollide =
    "構成ファイルか復元用バッチファイルの名前が、先に分割したファイルのものと重なります (大文字と小文字の違いだけのものも含みます)。";
inline constexpr const char* kCannotSplitClosing = "このファイルは分割できません。";
// Another split, in this program or another, writes outputs of these names right now.
inline constexpr const char* kOutputsInUse =
    "同じ名前の構成ファイルか復元用バッチファイルを、ほかの分割が使用中です (大文字と小文字の違いだけのものも含みます)。";

inline constexpr const char* kNameTooLong =
    "ファイル名かフォルダーのパスが長すぎるため、構成ファイルの名前を作れません。\r\n"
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
inline constexpr const char* kNameNotText =
    "ファイル名に、文字として読めないバイトが含まれています。\r\n"
    "このファイルは分割できません。";

// The checksum file's name is 3 bytes longer than a piece's: it may not fit where they do.
inline constexpr const char* kChecksumNameTooLong =
    "ファイル名が長すぎるため、照合用ファイル (.sha256) を作れませんでした。\r\n"
    "構成ファイルと復元用バッチファイルは作ります。";

// The join. Each is the body of a message about the file named on the command line or the
// restored file; "(＜ " + path + " )" lines name the file concerned, as the overwrite question does.
inline constexpr const char* kJoinNotASet =
    "このファイルは、構成ファイルでも復元用バッチファイルでもありません。\r\n復元できません。";
inline constexpr const char* kJoinScriptLineHead = "復元用バッチファイルの ";
inline constexpr const char* kJoinScriptLineTail =
    " 行目は、このプログラムが書く行ではありません。\r\n"
    "バッチファイルは実行せず、復元もしません。";
inline constexpr const char* kJoinScriptTooLarge =
    "復元用バッチファイルが大きすぎます。このプログラムが書いたものではありません。\r\n"
    "バッチファイルは実行せず、復元もしません。";
inline constexpr const char* kJoinBadTargetName =
    "復元するファイルの名前に、フォルダーを指す部分か使えない文字が含まれています。\r\n"
    "フォルダーの外には書き込まないため、復元できません。";
inline constexpr const char* kJoinTargetIsPartOfSet =
    "復元するファイルの名前が、構成ファイルか復元用・照合用のファイルの名前と同じです。\r\n"
    "構成ファイルが壊れるため、復元できません。";
inline constexpr const char* kJoinPieceMissing = "構成ファイルが足りません。";
inline constexpr const char* kJoinPieceNotAFile = "構成ファイルが、普通のファイルではありません。";
inline constexpr const char* kJoinPieceLinksOutside =
    "構成ファイルが、フォルダーの外にあるファイルへのリンクです。";
inline constexpr const char* kJoinPieceChanged =
    "復元の途中で、構成ファイルが書き換えられました。";
inline constexpr const char* kJoinLeftoversRemoved =
    "以前に中断された復元の一時ファイルを削除しました。";
inline constexpr const char* kJoinPiecesDeleted =
    "照合が済んだため、構成ファイルと復元用・照合用のファイルを削除しました。";
inline constexpr const char* kJoinNothingToDelete =
    "照合用ファイルがないため、復元しても内容を確かめられません。\r\n"
    "構成ファイルを削除する指定があるため、復元しません。";
inline constexpr const char* kCheckGood = "構成ファイルはすべて、照合用ファイルと一致しました。";
inline constexpr const char* kCheckWholeShaMismatch =
    "構成ファイルをつないだ内容の SHA-256 が、照合用ファイルと一致しません。";
inline constexpr const char* kCheckCrcMismatch =
    "構成ファイルをつないだ内容の CRC-32 が、照合用ファイルと一致しません。";
inline constexpr const char* kCheckNothingToCheck =
    "照合用ファイルがないため、構成ファイルは確かめられませんでした。";
inline constexpr const char* kCheckStopped = "照合を中止しました。";
inline constexpr const char* kCheckCopyAgain = "このファイルをもう一度コピーしてください。";
inline constexpr const char* kCheckSomePieceDamaged = "構成ファイルのどれかが壊れています。";
// After a failed check of bytes that were sent on as they were read (to a pipe).
inline constexpr const char* kJoinStreamCannotTakeBack = "すでに書き出した内容は取り消せません。";
inline constexpr const char* kJoinPieceSizes =
    "構成ファイルの大きさがそろっていません。\r\n"
    "最後のファイルのほかは、すべて同じ大きさのはずです。";
inline constexpr const char* kJoinChecksumUnreadableHead = "照合用ファイルの ";
inline constexpr const char* kJoinChecksumUnreadableTail = " 行目が読めません。";
inline constexpr const char* kJoinChecksumNotThisSet =
    "照合用ファイルの内容が、構成ファイルと合いません。";
inline constexpr const char* kJoinCrcSizeHead = "構成ファイルの大きさの合計 (";
inline constexpr const char* kJoinCrcSizeMiddle = " バイト) が、照合用ファイルにある大きさ (";
inline constexpr const char* kJoinCrcSizeTail = " バイト) と違います。";
inline constexpr const char* kJoinCannotRestore = "復元できません。";
inline constexpr const char* kJoinTargetIsDirectory =
    "復元するファイルと同じ名前のフォルダーか特殊なファイルがあります。";
inline constexpr const char* kJoinOverwrite = "すでに､復元するファイルが存在しています｡";
inline constexpr const char* kJoinOverwriteClosing = "上書きしますか ？";
inline constexpr const char* kJoinPieceDamaged =
    "構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。";
inline constexpr const char* kJoinCopyAgain =
    "このファイルをもう一度コピーしてから復元してください。\r\n何も書き込んでいません。";
inline constexpr const char* kJoinWholeShaMismatch =
    "復元したファイルの SHA-256 が、照合用ファイルと一致しません。";
inline constexpr const char* kJoinCrcMismatch =
    "復元したファイルの CRC-32 が、照合用ファイルと一致しません。";
inline constexpr const char* kJoinNothingKept = "復元したファイルは残していません。";
inline constexpr const char* kJoinStopped = "復元を中止しました。復元したファイルは残していません。";
// After kJoinStopped when a file of the restored name was there before: it is as it was.
inline constexpr const char* kJoinExistingKept = "同じ名前のファイルは、元のまま残しています。";
inline constexpr const char* kJoinDone = "ファイルの復元が終了しました。";
inline constexpr const char* kJoinVerifiedSha = "照合用ファイルの SHA-256 と一致しました。";
inline constexpr const char* kJoinVerifiedCrc = "照合用ファイルの CRC-32 と一致しました。";
inline constexpr const char* kJoinUnverified =
    "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。";

// "\r\n(＜ " + path + " )": the file a message is about.
inline std::string NamedFile(const std::string& path) { return "\r\n(＜ " + path + " )"; }

// body + NamedFile(path) + an empty line + closing: a join message with the file it is about.
inline std::string NamingFile(const std::string& body, const std::string& path, const char* closing) {
    return body + NamedFile(path) + "\r\n\r\n" + closing;
}

// value in decimal digits grouped by three with commas: "4,294,967,296".
inline std::string GroupedDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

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
// Escape or the close button of the progress box, during a split and during a join.
inline constexpr const char* kStopSplitQuestion = "ファイルの分割中です。\r\n分割を中止しますか ？";
inline constexpr const char* kStopJoinQuestion = "ファイルの復元中です。\r\n復元を中止しますか ？";

// The progress box once every byte of a file is copied, while its last data reaches the disk
// and its checksum file and script are written.
inline constexpr const char* kFinishingText = "最後のデータと復元用バッチファイルを書き込んでいます…";

// A split the user stopped: name is the file whose pieces went (empty when the stop came between
// two files); notSplit files of the list were left unsplit.
inline std::string SplitStoppedReport(const std::string& name, int notSplit) {
    std::string text = "分割を中止しました。";
    if (!name.empty()) text = name + kAbout + text + "\r\nこのファイルの構成ファイルは削除し、復元用バッチファイルは作っていません。";
    if (notSplit > 0) text += "\r\n残りの " + crt::_itoa(notSplit) + " 個のファイルは分割していません。";
    return text;
}

// After a file failure in the split of name: the pieces it had made were removed, but left of
// them, which could not be.
inline std::string PiecesRemovedAfterFailure(const std::string& name, std::size_t left) {
    const std::string noScript = "復元用バッチファイルは作っていません。";
    if (left == 0) return name + " から作った構成ファイルは削除しました。" + noScript;
    return name + " から作った構成ファイルのうち " + std::to_string(left) + " 個は、削除できませんでした。" + noScript;
}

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
    return AboutFile(path, "HTML 文書を開くプログラムが見つかりません。\r\n"
                           "ブラウザーを既定のプログラムとして設定してください。");
}

// Shows a warning box ("警告") about the file at path, called name in its text: name +
// "について。\r\n\r\n" + reason. A question has Yes and No, the rest OK; returns the button.
// outputs: a question's first existing output.
inline int ShowAbout(MessageService& messages, BoxKind kind, const std::string& path,
                     const std::string& name, const std::string& reason,
                     std::vector<std::string> outputs = {}) {
    Box box;
    box.kind = kind;
    box.file = path;
    box.reason = reason;
    box.text = AboutFile(name, reason);
    box.caption = kWarningCaption;
    box.type = kind == BoxKind::question ? kQuestionType : kWarningType;
    box.outputs = std::move(outputs);
    return messages.Show(box);
}

// Shows text in a warning box ("警告", OK) through messages.
inline void Warn(MessageService& messages, const std::string& text) {
    messages.MessageBox(text, kWarningCaption, kWarningType);
}

}  // namespace vorel::messages
