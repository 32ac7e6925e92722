#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Language.h"
#include "platform/MessageService.h"

// Every text the program shows in a box, the split engine's and the window's, in one place
// (the file failure's reasons are the platform's). The texts are UTF-8 here; line breaks are
// CR LF. Each is its Japanese text, marked N_ for the catalogue: Tr gives it in the language
// the program speaks, Format fills a text's {} or {name} places in that language.
namespace vorel::messages {

using language::Format;
using language::InContext;
using language::N_;
using language::NC_;
using language::Tr;

inline constexpr const char* kWarningCaption = N_("警告");
// The caption of a completion: the same "警告" in Japanese, the program's name in English.
inline constexpr InContext kDoneCaption = NC_("caption of a completion", "警告");
inline constexpr BoxType kWarningType = BoxType::ok | BoxType::iconExclamation;      // 48
inline constexpr BoxType kQuestionType = BoxType::yesNo | BoxType::iconExclamation;  // 52

// Every message about a file: its name, then the body.
inline constexpr const char* kAboutFile = N_("{name}について。\r\n\r\n{body}");

inline constexpr const char* kNoSplit =
    N_("ファイルサイズが分割サイズ以下になっています。\r\nファイルを分割する必要はありません。");

// {}: the smallest divide size that makes at most 100 pieces.
inline constexpr const char* kTooManyPieces =
    N_("分割後のファイル枚数は、最大で 100 枚までとなっています。\r\n"
       "そのために最小の分割サイズに制限があります。\r\n\r\n"
       "分割サイズを、{} バイト以上にして分割をやり直してください。");

// A split into a number of pieces: {0} the source's bytes, {1} the pieces asked for.
inline constexpr const char* kFewerBytesThanPieces =
    N_("ファイルサイズ ({0} バイト) が分割する枚数 ({1} 枚) より小さいため、\r\n"
       "すべての構成ファイルに 1 バイト以上を入れることができません。\r\n\r\n"
       "分割する枚数を {0} 枚以下にして分割をやり直してください。");
// As kTooManyPieces for a format of another limit: {0} the limit, {1} the smallest divide size.
inline constexpr const char* kTooManyPiecesOf =
    N_("分割後のファイル枚数は、最大で {0} 枚までとなっています。\r\n"
       "そのために最小の分割サイズに制限があります。\r\n\r\n"
       "分割サイズを、{1} バイト以上にして分割をやり直してください。");

// A stream has no size to check beforehand: it is stopped where it reaches the limit.
// {}: the most pieces there may be.
inline constexpr const char* kStreamTooLong =
    N_("分割後のファイル枚数が最大の {} 枚を超えるため、分割を中止しました。\r\n"
       "書き込んだ構成ファイルは削除しました。\r\n\r\n"
       "分割サイズを大きくして分割をやり直してください。");

// A stream that ended before its first byte (a producer that failed at once): nothing is written.
inline constexpr const char* kEmptyStream =
    N_("データが 1 バイトも届かなかったため、分割しませんでした。\r\n"
       "すでにある構成ファイルは、そのまま残してあります。");

// {}: the first output that exists.
inline constexpr const char* kOverwrite = N_("すでに､構成ファイルの一部が存在しています｡\r\n(＜ {} など )\r\n\r\n上書きしますか ？");

// As kOverwrite, where some of the files a Yes replaces were not written by this program:
// {existing} the first output that exists, {files} those not written here, each a NamedFile.
inline constexpr const char* kOverwriteNotOurs =
    N_("すでに､構成ファイルの一部が存在しています｡\r\n(＜ {existing} など )\r\n\r\n"
       "次のファイルは、Vorel が作ったものではありません。上書きすると、その内容は失われます。{files}\r\n\r\n"
       "上書きしますか ？");

inline constexpr const char* kSplitDone = N_("ファイルの分割が終了しました。");

// Before the overwrite question, when the pieces there were cut from another file ({}).
inline constexpr const char* kOtherSourcesPieces =
    N_("すでにある構成ファイルは、別のファイルを分割したものです。\r\n(＜ {} )\r\n"
       "上書きすると、そのファイルは復元できなくなります。");

// Refusals made before anything is written.
inline constexpr const char* kSourceMissing = N_("ファイルが見つかりません。\r\nこのファイルは分割できません。");
inline constexpr const char* kSourcePathTooLong =
    N_("ファイルのパスが長すぎるため、システムがファイルを開けません。\r\nこのファイルは分割できません。");
inline constexpr const char* kSourceIsDirectory = N_("フォルダーは分割できません。");
inline constexpr const char* kNameIsOwnPiece =
    N_("ファイル名が、構成ファイルの名前か復元用バッチファイルの名前と同じです。\r\n"
    "分割すると元のファイルが壊れるため、分割できません。");

// The free room of the destination: the bytes needed and the bytes free, grouped by three.
inline constexpr const char* kNoRoom =
    N_("分割先のディスクの空き容量が足りません。\r\n"
       "分割には {needed} バイトが必要ですが、空き容量は {free} バイトです。\r\n"
       "このファイルは分割できません。");
inline constexpr const char* kSourceNotRegular =
    N_("通常のファイルではありません (FIFO、デバイス、ソケット、/proc のファイルなど)。\r\n"
    "このファイルは分割できません。");

// Refusals for what already has the name of a piece or of the script; each is followed by
// NamedFile(that name), a line break and its closing line.
inline constexpr const char* kOutputIsSource =
    N_("構成ファイルか復元用バッチファイルの名前が、このファイルそのものを指しています。");
inline constexpr const char* kOutputIsSourceClosing = N_("分割すると元のファイルが壊れるため、分割できません。");
inline constexpr const char* kOutputNotRegular =
    N_("構成ファイルか復元用バッチファイルの名前に、通常のファイルではないもの (フォルダー、FIFO、デバイスなど) があります。");
inline constexpr const char* kOutputsCollide =
    N_("構成ファイルか復元用バッチファイルの名前が、先に分割したファイルのものと重なります (大文字と小文字の違いだけのものも含みます)。");
inline constexpr const char* kCannotSplitClosing = N_("このファイルは分割できません。");
// Another split, in this program or another, writes outputs of these names right now.
inline constexpr const char* kOutputsInUse =
    N_("同じ名前の構成ファイルか復元用バッチファイルを、ほかの分割が使用中です (大文字と小文字の違いだけのものも含みます)。");

// At the window's start from the desktop when no home folder is known (HOME unset and none in
// the user database): no dvs.x is read or written.
inline constexpr const char* kNoSettingsFile =
    N_("ホームフォルダーがわからないため、設定ファイルは使いません。分割サイズを変えても、保存されません。");

// Once in a run, when no lock can keep another split from writing the same outputs meanwhile.
inline constexpr const char* kOutputsUnguarded =
    N_("ほかの分割と同じ構成ファイルに書き込まないようにするためのロックを作れないため、ロックなしで分割します。");

inline constexpr const char* kNameTooLong =
    N_("ファイル名かフォルダーのパスが長すぎるため、構成ファイルの名前を作れません。\r\n"
    "このファイルは分割できません。");

// Why a name cannot be written into the rejoin script.
inline constexpr const char* kNameHasForbiddenCharacter =
    N_("ファイル名に、復元用バッチファイルで扱えない文字 (\" * ? : < > | \\ や制御文字) が含まれています。\r\n"
    "このファイルは分割できません。");
inline constexpr const char* kNameEndsInDotOrSpace =
    N_("ファイル名がピリオドか空白で終わっています。\r\nこのファイルは分割できません。");
inline constexpr const char* kNameIsDevice =
    N_("ファイル名がデバイス名 (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9) と同じです。\r\n"
    "このファイルは分割できません。");
inline constexpr const char* kNameEmpty = N_("ファイル名がありません。\r\nこのファイルは分割できません。");
inline constexpr const char* kNameNotText =
    N_("ファイル名に、文字として読めないバイトが含まれています。\r\n"
    "このファイルは分割できません。");

// The checksum file's name is 3 bytes longer than a piece's: it may not fit where they do.
inline constexpr const char* kChecksumNameTooLong =
    N_("ファイル名が長すぎるため、照合用ファイル (.sha256) を作れませんでした。\r\n"
    "構成ファイルと復元用バッチファイルは作ります。");

// The join. Each is the body of a message about the file named on the command line or the
// restored file; "(＜ " + path + " )" lines name the file concerned, as the overwrite question does.
inline constexpr const char* kJoinNotASet =
    N_("このファイルは、構成ファイルでも復元用バッチファイルでもありません。\r\n復元できません。");
// The script's line {number}, which reads {line}.
inline constexpr const char* kJoinScriptLine =
    N_("復元用バッチファイルの {number} 行目は、このプログラムが書く行ではありません。\r\n"
       "バッチファイルは実行せず、復元もしません。\r\n(＜ {line} )");
inline constexpr const char* kJoinScriptTooLarge =
    N_("復元用バッチファイルが大きすぎます。このプログラムが書いたものではありません。\r\n"
    "バッチファイルは実行せず、復元もしません。");
inline constexpr const char* kJoinBadTargetName =
    N_("復元するファイルの名前に、フォルダーを指す部分か使えない文字が含まれています。\r\n"
    "フォルダーの外には書き込まないため、復元できません。");
// The restored file's name, in the set's folder, is longer than the system holds.
inline constexpr const char* kJoinPathTooLong =
    N_("復元するファイルの名前かフォルダーのパスが長すぎるため、システムがファイルを作れません。\r\n"
    "復元できません。");
inline constexpr const char* kJoinTargetIsPartOfSet =
    N_("復元するファイルの名前が、構成ファイルか復元用・照合用のファイルの名前と同じです。\r\n"
    "構成ファイルが壊れるため、復元できません。");
inline constexpr const char* kJoinPieceMissing = N_("構成ファイルが足りません。");
inline constexpr const char* kJoinPieceNotAFile = N_("構成ファイルが、普通のファイルではありません。");
inline constexpr const char* kJoinPieceLinksOutside =
    N_("構成ファイルが、フォルダーの外にあるファイルへのリンクです。");
inline constexpr const char* kJoinPieceChanged =
    N_("復元の途中で、構成ファイルが書き換えられました。");
inline constexpr const char* kJoinLeftoversRemoved =
    N_("以前に中断された復元の一時ファイルを削除しました。");
inline constexpr const char* kJoinPiecesDeleted =
    N_("照合が済んだため、構成ファイルと復元用・照合用のファイルを削除しました。");
// A file of the set that was not removed, about the file the user named.
inline constexpr const char* kJoinChangedKept =
    N_("照合の後で置き換えられたか書き換えられたため、このファイルは削除せずに残しました。");
inline constexpr const char* kJoinNothingToDelete =
    N_("照合用ファイルがないため、復元しても内容を確かめられません。\r\n"
    "構成ファイルを削除する指定があるため、復元しません。");
inline constexpr const char* kCheckGood = N_("構成ファイルはすべて、照合用ファイルと一致しました。");
inline constexpr const char* kCheckWholeShaMismatch =
    N_("構成ファイルをつないだ内容の SHA-256 が、照合用ファイルと一致しません。");
inline constexpr const char* kCheckCrcMismatch =
    N_("構成ファイルをつないだ内容の CRC-32 が、照合用ファイルと一致しません。");
inline constexpr const char* kCheckNothingToCheck =
    N_("照合用ファイルがないため、構成ファイルは確かめられませんでした。");
inline constexpr const char* kCheckStopped = N_("照合を中止しました。");
inline constexpr const char* kCheckCopyAgain = N_("このファイルをもう一度コピーしてください。");
inline constexpr const char* kCheckSomePieceDamaged = N_("構成ファイルのどれかが壊れています。");
// After a failed check of bytes that were sent on as they were read (to a pipe).
inline constexpr const char* kJoinStreamCannotTakeBack = N_("すでに書き出した内容は取り消せません。");
inline constexpr const char* kJoinPieceSizes =
    N_("構成ファイルの大きさがそろっていません。\r\n"
    "最後のファイルのほかは、すべて同じ大きさのはずです。");
// {}: the number of the line.
inline constexpr const char* kJoinChecksumUnreadable = N_("照合用ファイルの {} 行目が読めません。");
inline constexpr const char* kJoinChecksumNotThisSet =
    N_("照合用ファイルの内容が、構成ファイルと合いません。");
inline constexpr const char* kJoinCrcSize =
    N_("構成ファイルの大きさの合計 ({total} バイト) が、照合用ファイルにある大きさ ({expected} バイト) と違います。");
inline constexpr const char* kJoinCannotRestore = N_("復元できません。");
inline constexpr const char* kJoinTargetIsDirectory =
    N_("復元するファイルと同じ名前のフォルダーか特殊なファイルがあります。");
inline constexpr const char* kJoinOverwrite = N_("すでに､復元するファイルが存在しています｡");
inline constexpr const char* kJoinOverwriteClosing = N_("上書きしますか ？");
inline constexpr const char* kJoinPieceDamaged =
    N_("構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。");
inline constexpr const char* kJoinCopyAgain =
    N_("このファイルをもう一度コピーしてから復元してください。\r\n何も書き込んでいません。");
inline constexpr const char* kJoinWholeShaMismatch =
    N_("復元したファイルの SHA-256 が、照合用ファイルと一致しません。");
inline constexpr const char* kJoinCrcMismatch =
    N_("復元したファイルの CRC-32 が、照合用ファイルと一致しません。");
inline constexpr const char* kJoinNothingKept = N_("復元したファイルは残していません。");
inline constexpr const char* kJoinStopped = N_("復元を中止しました。復元したファイルは残していません。");
// A join to standard output that was stopped: what it had sent stays sent.
inline constexpr const char* kJoinStreamStopped = N_("復元を中止しました。すでに書き出した内容は取り消せません。");
// After kJoinStopped when a file of the restored name was there before: it is as it was.
inline constexpr const char* kJoinExistingKept = N_("同じ名前のファイルは、元のまま残しています。");
inline constexpr const char* kJoinDone = N_("ファイルの復元が終了しました。");
// The join's completion when the bytes went to standard output: no file of that name was written.
inline constexpr const char* kJoinDoneToStream = N_("ファイルを復元し、標準出力に書き出しました。");
// Before a join or a check, from the recovery files beside the pieces. {}: the pieces' names.
inline constexpr const char* kRecoveryRebuilt =
    N_("壊れているか見つからない構成ファイルを、回復用ファイルから作り直しました。\r\n(＜ {} )");
// {}: how many more recovery blocks a repair needs.
inline constexpr const char* kRecoveryTooFew =
    N_("構成ファイルが壊れているか見つかりません。\r\n"
       "回復用ファイルから作り直すには、回復用ブロックがあと {} 個必要です。\r\n"
       "何も書き込んでいません。");
// {}: the piece whose rebuilt bytes did not match; the pieces are left as they were.
inline constexpr const char* kRecoveryMismatch =
    N_("回復用ファイルから作り直した構成ファイルが、照合用ファイルと一致しません。\r\n(＜ {} )\r\n"
       "構成ファイルは元のまま残しています。");
inline constexpr const char* kJoinVerifiedSha = N_("照合用ファイルの SHA-256 と一致しました。");
inline constexpr const char* kJoinVerifiedCrc = N_("照合用ファイルの CRC-32 と一致しました。");
inline constexpr const char* kJoinUnverified =
    N_("照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。");

// name as a message holds it: each CR LF in it as the text \x0d\x0a. The message's own line
// breaks are CR LF, and a front end shows them as such: a name's must never read as one, or it
// could begin a line that looks like another message.
inline std::string NameInText(const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\r' && i + 1 < name.size() && name[i + 1] == '\n') {
            shown += "\\x0d\\x0a";
            ++i;
        } else {
            shown += name[i];
        }
    }
    return shown;
}

// "\r\n(＜ " + path + " )": the file a message is about.
inline constexpr const char* kNamedFile = N_("\r\n(＜ {} )");
inline std::string NamedFile(const std::string& path) { return Format(kNamedFile, NameInText(path)); }

// The overwrite question's text: kOverwrite naming existing, or kOverwriteNotOurs where notOurs
// (full paths) is not empty.
inline std::string OverwriteQuestion(const std::string& existing, const std::vector<std::string>& notOurs) {
    if (notOurs.empty()) return Format(kOverwrite, NameInText(existing));
    std::string files;
    for (const std::string& path : notOurs) files += NamedFile(path);
    return Format(kOverwriteNotOurs, fmt::arg("existing", NameInText(existing)), fmt::arg("files", files));
}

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
    return Format(kAboutFile, fmt::arg("name", NameInText(name)), fmt::arg("body", body));
}

// --- The window's own texts ---

// The settings dialog's OK with a size below 1.
inline constexpr const char* kSizeBelowOne = N_("分割サイズは、1 バイト以上としてください。");

// Nineteen digits reach beyond the largest size: that is refused too, not cut down.
inline constexpr const char* kSizeBeyondLimit = N_("分割サイズは、9,223,372,036,854,775,807 バイト以下としてください。");

// An unexpected failure, with its description ({}).
inline constexpr const char* kCannotContinue = N_("処理を続けられませんでした。\r\n{}");

// Closing the window while a split runs.
inline constexpr const char* kStopQuestion = N_("ファイルの分割中です。\r\n分割を中止して終了しますか ？");
// Escape or the close button of the progress box, during a split and during a join.
inline constexpr const char* kStopSplitQuestion = N_("ファイルの分割中です。\r\n分割を中止しますか ？");
inline constexpr const char* kStopJoinQuestion = N_("ファイルの復元中です。\r\n復元を中止しますか ？");

// The progress box once every byte of a file is copied, while its last data reaches the disk
// and its checksum file and script are written.
inline constexpr const char* kFinishingText = N_("最後のデータと復元用バッチファイルを書き込んでいます…");

// A split the user stopped: name is the file whose pieces went (empty when the stop came between
// two files); notSplit files of the list were left unsplit.
inline constexpr const char* kSplitStopped = N_("分割を中止しました。");
inline constexpr const char* kSplitStoppedInFile =
    N_("分割を中止しました。\r\nこのファイルの構成ファイルは削除し、復元用バッチファイルは作っていません。");
// {}: how many files of the list were left.
inline constexpr const char* kFilesNotSplit = N_("\r\n残りの {} 個のファイルは分割していません。");
inline std::string SplitStoppedReport(const std::string& name, int notSplit) {
    std::string text = name.empty() ? Tr(kSplitStopped) : AboutFile(name, Tr(kSplitStoppedInFile));
    if (notSplit > 0) text += Format(kFilesNotSplit, notSplit);
    return text;
}

// After a file failure in the split of name: the pieces it had made were removed, but left of
// them, which could not be.
inline constexpr const char* kPiecesRemoved = N_("{name} から作った構成ファイルは削除しました。復元用バッチファイルは作っていません。");
inline constexpr const char* kPiecesLeft =
    N_("{name} から作った構成ファイルのうち {left} 個は、削除できませんでした。復元用バッチファイルは作っていません。");
inline std::string PiecesRemovedAfterFailure(const std::string& name, std::size_t left) {
    if (left == 0) return Format(kPiecesRemoved, fmt::arg("name", NameInText(name)));
    return Format(kPiecesLeft, fmt::arg("name", NameInText(name)), fmt::arg("left", left));
}

// A drop of more files than the list holds: kept were taken, left were not.
inline constexpr const char* kTooManyFiles =
    N_("一度に登録できるファイルは {kept} 個までです。\r\n\r\n"
       "最初の {kept} 個を登録し、残りの {left} 個は登録しませんでした。");
inline std::string TooManyFiles(int kept, int left) {
    return Format(kTooManyFiles, fmt::arg("kept", kept), fmt::arg("left", left));
}

// A command line none of whose items is a file that can be split.
inline constexpr const char* kNothingToSplit =
    N_("分割するファイルがありません。\r\n\r\nフォルダーや見つからないファイルは分割できません。");

// The help command found no help.html, neither in startDir nor installed.
inline constexpr const char* kHelpDocumentMissing =
    N_("ヘルプ ファイル help.html が見つかりません。\r\n"
       "Vorel を起動したフォルダー ({}) に help.html を置いてください。");
inline std::string HelpDocumentMissing(const std::string& startDir) { return Format(kHelpDocumentMissing, startDir); }

// No program could open the document at path.
inline constexpr const char* kNoProgramForHtml =
    N_("HTML 文書を開くプログラムが見つかりません。\r\n"
       "ブラウザーを既定のプログラムとして設定してください。");
inline std::string NoProgramFor(const std::string& path) { return AboutFile(path, Tr(kNoProgramForHtml)); }

// The warning box ("警告") about the file at path, called name in its text: name +
// "について。\r\n\r\n" + reason. A question has Yes and No, the rest OK; returns the button.
// outputs: a question's first existing output.
inline Box AboutBox(BoxKind kind, const std::string& path, const std::string& name, const std::string& reason,
                    std::vector<std::string> outputs = {}) {
    Box box;
    box.kind = kind;
    box.file = path;
    box.reason = reason;
    box.text = AboutFile(name, reason);
    box.caption = Tr(kWarningCaption);
    box.type = kind == BoxKind::question ? kQuestionType : kWarningType;
    box.outputs = std::move(outputs);
    return box;
}
inline Answer ShowAbout(MessageService& messages, BoxKind kind, const std::string& path,
                     const std::string& name, const std::string& reason,
                     std::vector<std::string> outputs = {}) {
    return messages.Show(AboutBox(kind, path, name, reason, std::move(outputs)));
}

// Shows text in a warning box ("警告", OK) through messages.
inline void Warn(MessageService& messages, const std::string& text) {
    messages.MessageBox(text, Tr(kWarningCaption), kWarningType);
}

// Shows a box of a join or a check about the file at path (a full path) through messages: a
// warning box ("警告"), or for a question Yes and No, whose whole text is text; a terminal names
// the file on one line with reason after it. Returns the button.
inline Answer ShowWholeAbout(MessageService& messages, BoxKind kind, const std::string& path,
                             const std::string& reason, const std::string& text) {
    Box box;
    box.kind = kind;
    box.file = path;
    box.reason = reason;
    box.text = text;
    box.caption = Tr(kWarningCaption);
    box.type = kind == BoxKind::question ? kQuestionType : kWarningType;
    return messages.Show(box);
}

// Shows what a join or a check did, text, through messages (BoxKind::succeeded): the same box
// in Japanese, under the program's name in other languages. path and reason as ShowWholeAbout's.
inline void Tell(MessageService& messages, const std::string& path, const std::string& reason,
                 const std::string& text) {
    Box box;
    box.kind = BoxKind::succeeded;
    box.file = path;
    box.reason = reason;
    box.text = text;
    box.caption = Tr(kDoneCaption);
    box.type = kWarningType;
    messages.Show(box);
}

}  // namespace vorel::messages
