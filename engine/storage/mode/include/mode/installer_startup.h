// The start-up of the installer build: the last step of engine open finds the project capsule in
// the program's ".project" section (or in the side file "<program>.dat" when the section says so),
// reads its sections into stacks, checks its digest, runs its start-up script, sends "startUp" and
// opens the project's main stack. A failure leaves its reason in the result variable.
//
// The ".project" section: a 32-bit little-endian total size counting itself, then the stored
// capsule. A total of 16 or less marks a damaged program; a total with the top bit set sends the
// reader to the side file, read whole.
#pragma once
#include <cstdint>

class ZRDispatcher;
class ZRIOHandle;
class ZRObject;

enum ZRCapsuleSectionKind : uint32_t {
    kZRCapsuleSectionKindEpilogue = 0,
    kZRCapsuleSectionKindPrologue = 1,
    kZRCapsuleSectionKindDigest = 2,
    kZRCapsuleSectionKindMainStack = 3,
    kZRCapsuleSectionKindScriptOnlyMainStack = 4,
    kZRCapsuleSectionKindAuxiliaryStack = 7,
    kZRCapsuleSectionKindScriptOnlyAuxiliaryStack = 8,
    kZRCapsuleSectionKindStartupScript = 10,
    kZRCapsuleSectionKindBannerStack = 14,
};

// What the capsule callback keeps between sections: the project's main stack once read, whether
// the end mark was met, and whether a start-up script failed to compile.
struct ZRInstallerStartupContext {
    ZRObject* mainStack = nullptr;
    bool epilogueSeen = false;
    bool scriptFailedToCompile = false;
};

// Loads and starts the project on the dispatcher: 0 when it worked, 2 with the reason in the
// result variable. Afterwards the home and default stacks are the project's main stack, which is
// open unless "startUp" asked to quit.
uint32_t ZRModeStartup(ZRDispatcher* dispatcher);

// The capsule callback of the start-up (context: a ZRInstallerStartupContext). A failure puts its
// reason in the result variable and answers false.
bool ZRInstallerCapsuleCallback(void* context, const uint8_t digest[16], uint32_t kind, uint32_t length,
                                ZRIOHandle* section);
