#include "engine/core/Logger.h"
#include "engine/core/Version.h"

int main()
{
    engine::logInfo(engine::getEngineVersionLine());
    return 0;
}
