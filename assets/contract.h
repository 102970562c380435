// The names through which the two programs meet. The setup program installs
// the player's cartridge image where the game program looks for it first,
// finds an earlier install through the uninstall entry it wrote, and its
// uninstaller deletes the settings file that the game program keeps beside
// the image. Each name is written here once; both programs and their tests
// take it from here. Changing one strands what earlier installs and earlier
// runs left on the player's machine.
#pragma once

// The cartridge image that an install writes beside the game program: the
// first name the game program tries.
#define QLBK_CART_FILE "Quillbrook.nes"

// The game program's settings file: beside the cartridge image, or in the
// per-user folder when that folder is not writable. The uninstaller deletes
// it from the install folder (never from the per-user folder).
#define QLBK_SETTINGS_FILE "qlbknative.ini"

// The game program's per-user name: SDL's per-user folder is named with it
// as both organisation and application ("<user data>/QLBKNative/QLBKNative/"),
// and the setup's uninstall entry carries it as its key name.
#define QLBK_PER_USER_NAME "QLBKNative"

// The per-user uninstall entry that an install writes and the setup reads
// back to find that install: a key below HKEY_CURRENT_USER on Windows, the
// key file of the same path in the platform layer's key store elsewhere.
#define QLBK_UNINSTALL_KEY \
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" QLBK_PER_USER_NAME
