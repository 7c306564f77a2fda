// Reads a tutorial file from arbitrary bytes, then walks every hint and
// starts and updates its actions as a tutorial would, without a level.

#include "game/simulation/GTutorialHints.h"

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"Tutorial.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GTutorialHintList> list(new GTutorialHintList);
    list->readXml(reader.get());

    volatile u32 sink = 0;
    for (u32 i = 0; i < list->size(); ++i) {
        GTutorialHint* hint = list->getHints()[i].get();
        if (!hint)
            __builtin_trap();
        sink = sink + hint->getText().size() + hint->getArrows().size() + static_cast<u32>(hint->getTextBgType());
        hint->startActions(nullptr);
        for (u32 a = 0; a < hint->getActions().size(); ++a) {
            GTutorialAction* action = hint->getActions()[a].get();
            if (*tutorialActionTypeName(action->getKind()) == '\0')
                __builtin_trap();
            action->update(16);
            action->update(0x7fffffff);
            if (action->getKind() == GTutorialActionKind::Timed && !action->isDone())
                __builtin_trap();
            sink = sink + (action->isDone() ? 1u : 0u);
            action->finish();
        }
    }
    return 0;
}
