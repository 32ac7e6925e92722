#pragma once
#include <string>
#include <vector>

#include "platform/MessageService.h"

namespace vorel {

inline constexpr const char* kHelpDocumentName = "help.html";
// The program's own page in English, installed beside help.html.
inline constexpr const char* kEnglishHelpDocumentName = "help-en.html";

// Shows a document with the desktop's default program for its type.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Opens the file at path; false when nothing could.
    virtual bool Open(const std::string& path) = 0;
};

// The help document for the help command: help.html in startDir when it is there, else the
// first of installed that exists; empty when none does.
std::string FindHelpDocument(const std::string& startDir,
                             const std::vector<std::string>& installed);

// Where the program's own help.html is: share/vorel under the prefix the program runs from
// (the build tree has the installed layout, so that the same holds there); in English,
// help-en.html there first.
std::vector<std::string> InstalledHelpDocuments();

// Hands the document at path (absolute, or relative to the current directory) to the document
// opener (DefaultDocumentOpener unless a ServiceOverride<DocumentOpener> lives). A path that names no file, or a document that nothing could
// open, gives a warning through messages instead; true when the document was opened.
bool OpenHelpDocument(const std::string& path, const std::string& startDir,
                      MessageService& messages);

// Where help's warnings go: over the main window, or standing alone when there is none.
MessageService& HelpMessages();

// Opens documents with the desktop's default program for their type. A program that turns out
// not to exist after Open has returned is reported in a warning over the main window.
class DefaultDocumentOpener : public DocumentOpener {
public:
    bool Open(const std::string& path) override;
};

}  // namespace vorel
