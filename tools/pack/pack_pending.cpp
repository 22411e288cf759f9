// Commands that read libraries through the kit arrive with the kit's readers.
#include "pack.h"
#include "pack_util.h"

int packList(int, char**) { return packFail("list: not available in this build yet"); }
int packExtract(int, char**) { return packFail("extract: not available in this build yet"); }
int packPreviewFont(int, char**) { return packFail("preview-font: not available in this build yet"); }
int packCheck(int, char**) { return packFail("check: not available in this build yet"); }
