/*
 * Two naming schemes behind one interface: one drops the source's extension from the output names,
 * the other keeps it. Neither object changes after construction, and both accessors return
 * references to static objects, so callers may keep them without owning them.
 */
#include "split/PieceFormat.h"

#include "platform/Runtime.h"
#include "split/Limits.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

class TwoDigitFormat final : public PieceFormat {
public:
    int MaxPieces() const override { return kMaxPieces; }
    std::string PieceName(std::string_view title, std::string_view, int index) const override {
        // The qualifier is needed: inside the class, the bare name would find this three-argument
        // member and hide the free function.
        return vorel::PieceName(title, index);
    }
    std::string ScriptName(std::string_view title, std::string_view) const override {
        return std::string(title) + ".bat";
    }
    std::string ChecksumName(std::string_view title, std::string_view) const override {
        return std::string(title) + ".sha256";
    }
    std::string RecoveryStem(std::string_view title, std::string_view) const override { return std::string(title); }
    // Since the extension is dropped, a source can carry an output's name. With 10 pieces, a
    // source ending in .c05 has index 5 and is refused; with 5 pieces the last is .c04, so the
    // same source passes.
    bool IsOwnOutput(std::string_view, std::string_view ext, int pieceCount) const override {
        // The command prompt compares names without regard to case, so we do too. The checksum
        // file counts even where none is written: a split replaces it all the same.
        if (crt::EqualsIgnoringAsciiCase(ext, ".bat") || crt::EqualsIgnoringAsciiCase(ext, ".sha256")) return true;
        const std::optional<int> index = PieceIndexOf(ext);
        return index && *index < pieceCount;
    }
    std::optional<std::string> RejoinScript(std::string_view title, std::string_view ext,
                                            int pieceCount) const override {
        return BuildRejoinScript(title, ext, pieceCount);
    }
};

// The whole source name kept: NAME.EXT.001 upwards, NAME.EXT.bat and NAME.EXT.sha256.
class NumberedFormat final : public PieceFormat {
public:
    NumberedFormat(bool withCrc, bool withScript) : m_withCrc(withCrc), m_withScript(withScript) {}
    int MaxPieces() const override { return kMaxNumberedPieces; }
    std::string PieceName(std::string_view title, std::string_view ext, int index) const override {
        // Pieces count from 0 and suffixes from 1: index 0 becomes .001 and index 999 becomes
        // .1000.
        return std::string(title) + std::string(ext) + NumberedSuffix(index + 1);
    }
    std::string ScriptName(std::string_view title, std::string_view ext) const override {
        return std::string(title) + std::string(ext) + ".bat";
    }
    std::string ChecksumName(std::string_view title, std::string_view ext) const override {
        return std::string(title) + std::string(ext) + ".sha256";
    }
    std::string RecoveryStem(std::string_view title, std::string_view ext) const override {
        return std::string(title) + std::string(ext);
    }
    // Every output's name is the source's and more, so none can be the source.
    bool IsOwnOutput(std::string_view, std::string_view, int) const override { return false; }
    std::optional<std::string> RejoinScript(std::string_view title, std::string_view ext,
                                            int pieceCount) const override {
        return BuildNumberedRejoinScript(title, ext, pieceCount);
    }
    bool WritesScript() const override { return m_withScript; }
    // Named even when m_withCrc is false, because RemoveOldScriptAndChecksum uses the name to
    // delete an earlier split's file.
    std::string CrcName(std::string_view title, std::string_view ext) const override {
        return std::string(title) + std::string(ext) + ".crc";
    }
    bool WritesCrc() const override { return m_withCrc; }
    // If 12 pieces were there and the new set has 8, an old .009 would be read on after .008;
    // SplitJob therefore removes the earlier set's surplus pieces.
    bool ReadUpToAGap() const override { return true; }

private:
    bool m_withCrc;
    bool m_withScript;
};

}  // namespace

const PieceFormat& NumberedPieceFormat(bool withCrc, bool withScript) {
    // The flags index the table as 0 or 1, so each entry's arguments must equal its position:
    // formats[1][0] is {true, false}. Swapping rows would silently write the wrong side files.
    static const NumberedFormat formats[2][2] = {{{false, false}, {false, true}}, {{true, false}, {true, true}}};
    return formats[withCrc][withScript];
}

const PieceFormat& DefaultPieceFormat() {
    static const TwoDigitFormat format;
    return format;
}

}  // namespace vorel
