#pragma once
// How a source's outputs are named and how many pieces a set may have: the one place a split
// asks. A new format is a new PieceFormat; the run, the plan and the checks take whichever the
// front end hands them, and the default is the one the window and vorel-cli write without being
// told otherwise.
#include <optional>
#include <string>
#include <string_view>

namespace vorel {

class PieceFormat {
public:
    virtual ~PieceFormat() = default;

    // The most pieces one source is split into.
    virtual int MaxPieces() const = 0;
    // The bare name of piece index (0 to MaxPieces() - 1) of the source title + ext.
    virtual std::string PieceName(std::string_view title, std::string_view ext, int index) const = 0;
    // The bare names of the rejoin script and of the checksum file beside the pieces.
    virtual std::string ScriptName(std::string_view title, std::string_view ext) const = 0;
    virtual std::string ChecksumName(std::string_view title, std::string_view ext) const = 0;
    // What the recovery files' names start with: STEM.par2, STEM.volFIRST+COUNT.par2.
    virtual std::string RecoveryStem(std::string_view title, std::string_view ext) const = 0;
    // Whether a source named title + ext has the name of one of its own outputs once split into
    // pieceCount pieces, without regard to case: its split would overwrite it.
    virtual bool IsOwnOutput(std::string_view title, std::string_view ext, int pieceCount) const = 0;
    // The whole rejoin script of pieceCount pieces (2 to MaxPieces()), or nullopt when the name
    // cannot be written into one.
    virtual std::optional<std::string> RejoinScript(std::string_view title, std::string_view ext,
                                                    int pieceCount) const = 0;
    // Whether the script is written at all; its old one is removed all the same.
    virtual bool WritesScript() const { return true; }
    // The bare name of the file managers' name, size and CRC-32 file beside the pieces (see
    // FormatCrcFile), or empty when the format has none; and whether it is written (an old one
    // is removed all the same).
    virtual std::string CrcName(std::string_view, std::string_view) const { return {}; }
    virtual bool WritesCrc() const { return false; }
    // Whether a set is read as every piece up to the first missing number (as joiners of raw
    // numbered sets and `cat NAME.*` read it): an earlier set's pieces beyond the new last one
    // must then go, or they would be joined onto the new pieces.
    virtual bool ReadUpToAGap() const { return false; }
};

// TITLE.c00 to TITLE.c99, the script TITLE.bat in code page 932 (see RejoinScript.h) and
// TITLE.sha256: the extension is not part of the outputs' names.
const PieceFormat& DefaultPieceFormat();

// TITLE.EXT.001 up to TITLE.EXT.9999 (three digits up to .999, as the raw numbered sets of other
// splitters and joiners have them), the script TITLE.EXT.bat of their copy lines and
// TITLE.EXT.sha256: the whole source name is kept.
// Also TITLE.EXT.crc unless withCrc is false, and no script when withScript is false.
const PieceFormat& NumberedPieceFormat(bool withCrc = true, bool withScript = true);

}  // namespace vorel
