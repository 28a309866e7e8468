// ZanthC: pictures and sound to a Zanther file.
#include "compressor/zanthc.h"
#include "qelutil/tool_start.h"

int main(int argc, char** argv) { return zanthc::ZanthCMain(qel::QelToolStart(argc, argv)); }
