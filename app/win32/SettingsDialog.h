#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>

namespace vorel::win32 {

// Runs the settings dialog IDD_DIVSIZE over owner with size chosen: the size confirmed with OK,
// or nullopt for Cancel.
std::optional<std::int64_t> RunSettingsDialog(HINSTANCE instance, HWND owner, std::int64_t size);

}  // namespace vorel::win32
