# Settings dialog, menus, version box and help sources.
