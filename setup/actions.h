// The numbered actions of the setup program (actions.cpp): what a button, a
// key or a SETUP_SCRIPT item does. Picking a cartridge, checking it,
// starting the install worker and removing an install all start here.
#pragma once
#include <stdint.h>

void setup_do_action(int32_t action);

// The install folder rule of "Change...": a chosen folder whose last
// component is not "Quillbrook" (ASCII case ignored) gets "\Quillbrook"
// appended; one trailing separator is removed first. out holds size bytes.
void setup_install_folder_from_pick(const char* picked, char* out, int size);
