// Forwarding header: the note player's settings are a block of the program
// file and live with it in programs/. Kept until every includer names the
// new place.
#pragma once

#include "programs/NotePlayerSettings.h"
