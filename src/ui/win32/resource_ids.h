// Identifiers shared by the resource script (vorna.rc) and the code.
#pragma once

#define VORNA_ICON_ID 1
