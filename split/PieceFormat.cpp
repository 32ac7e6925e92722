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
        return vorel::PieceName(title, index);
    }
    std::string ScriptName(std::string_view title, std::string_view) const override {
        return std::string(title) + ".bat";
    }
    std::string ChecksumName(std::string_view title, std::string_view) const override {
        return std::string(title) + ".sha256";
    }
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

}  // namespace

const PieceFormat& DefaultPieceFormat() {
    static const TwoDigitFormat format;
    return format;
}

}  // namespace vorel
