#pragma once
#include <utility>

namespace vorel {

// The few places where the desktop program meets the user or the desktop outside its own
// widgets are interfaces: the message boxes (MessageService), the modal run of a dialog
// (ModalDriver), the choice from a popup menu (PopupChooser) and the opening of a document
// (DocumentOpener). The program's own implementation serves unless a ServiceOverride puts another
// one in its place; that one serves for as long as the override lives, and the one before it
// comes back. This is how a test build of the program answers its boxes, and how a test drives a
// dialog, chooses from a menu or records what would have been opened. Overrides nest; they are
// made and ended on the window's thread.
template <class Service>
class ServiceOverride {
public:
    explicit ServiceOverride(Service& replacement) : m_previous(std::exchange(Slot(), &replacement)) {}
    ~ServiceOverride() { Slot() = m_previous; }
    ServiceOverride(const ServiceOverride&) = delete;
    ServiceOverride& operator=(const ServiceOverride&) = delete;

    // The replacement in force, or null when the program's own serves.
    static Service* Current() { return Slot(); }

private:
    static Service*& Slot() {
        static Service* current = nullptr;
        return current;
    }

    Service* m_previous;
};

}  // namespace vorel
