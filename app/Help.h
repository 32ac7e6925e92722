#pragma once
#include <string>
#include <vector>

#include "app/SplitApp.h"
#include "platform/MessageService.h"

namespace vorel {

inline constexpr const char* kHelpDocumentName = "help.html";

// The help document for the help command: help.html in startDir when it is there, else the
// first of installed that exists; empty when none does.
std::string FindHelpDocument(const std::string& startDir,
                             const std::vector<std::string>& installed);

// Where the program's own help.html is: share/vorel under the prefix the program runs from
// (the build tree has the installed layout, so that the same holds there).
std::vector<std::string> InstalledHelpDocuments();

// Hands the document at path (absolute, or relative to the current directory) to the
// application's document opener. A path that names no file, or a document that nothing could
// open, gives a warning through messages instead; true when the document was opened.
bool OpenHelpDocument(const std::string& path, const std::string& startDir,
                      MessageService& messages);

// Where help's warnings go: over the main window, or standing alone when there is none.
MessageService& HelpMessages();

// The help engine where the desktop has none: it only keeps the requests made of it.
class DefaultHelpEngine : public HelpEngine {
public:
    void WinHelp(unsigned long data, unsigned command) override;
    bool quitRequested() const { return m_quitRequested; }

private:
    bool m_quitRequested = false;
};

// Opens documents with the desktop's default program for their type. A program that turns out
// not to exist after Open has returned is reported in a warning over the main window.
class DefaultDocumentOpener : public DocumentOpener {
public:
    bool Open(const std::string& path) override;
};

}  // namespace vorel
