# Settings dialog, menu and help tests.
