// Secure mode: one bit per category of access that scripts may not use. It is set at start-up
// (everything forbidden with ZRNOFILES set to anything but "0", or with "-f"), and scripts can
// only take permissions away. Command and function bodies call a check before they touch the
// disk, the network, processes, the printer or recording devices. Engine thread only.
#pragma once
#include <cstdint>

class ZRExecContext;

enum ZRSecurityCategory : uint32_t {
    kZRSecurityCategoryDisk = 0,
    kZRSecurityCategoryNetwork = 1,
    kZRSecurityCategoryProcess = 2,
    kZRSecurityCategoryRegistryRead = 3,
    kZRSecurityCategoryRegistryWrite = 4,
    kZRSecurityCategoryPrinting = 5,
    kZRSecurityCategoryPrivacy = 6,
    kZRSecurityCategoryAppleScript = 7,
    kZRSecurityCategoryDoAlternate = 8,
    kZRSecurityCategoryExternal = 9,
    kZRSecurityCategoryExtension = 10,
};
// Every category.
constexpr uint32_t kZRSecurityAllCategories = 0x7FF;

// A set bit forbids the category of that number.
extern uint32_t ZRsecuremode;

// True when the category is allowed; otherwise its error (679 disk, 680 network, 681 process,
// 684 printing, 685 privacy, 696 application scripting, 697 alternate languages) is added to
// ZRexecerrors at line and column, and false.
bool ZRSecurityCheckDiskAtPosition(uint16_t line, uint16_t column);
bool ZRSecurityCheckNetworkAtPosition(uint16_t line, uint16_t column);
bool ZRSecurityCheckProcessAtPosition(uint16_t line, uint16_t column);
bool ZRSecurityCheckPrintingAtPosition(uint16_t line, uint16_t column);
bool ZRSecurityCheckPrivacyAtPosition(uint16_t line, uint16_t column);
bool ZRSecurityCheckAppleScriptAtPosition(uint16_t line, uint16_t column);
bool ZRSecurityCheckDoAlternateAtPosition(uint16_t line, uint16_t column);

// The quiet tests: true when the category is allowed, with no side effects.
bool ZRSecurityCanAccessDisk();
bool ZRSecurityCanAccessNetwork();
bool ZRSecurityCanPrint();
bool ZRSecurityCanUseAppleScript();
bool ZRSecurityCanDoAlternate();
bool ZRSecurityCanLoadExternal();
bool ZRSecurityCanLoadExtension();

// The checks of command and function bodies: a denial is added at line 0, column 0 (so it never
// becomes the list's first position) and sets the context's status to 0.
bool ZRSecurityEnsureCanAccessDisk(ZRExecContext* context);
bool ZRSecurityEnsureCanUseNetwork(ZRExecContext* context);
bool ZRSecurityEnsureCanStartProcess(ZRExecContext* context);
bool ZRSecurityEnsureCanPrint(ZRExecContext* context);
bool ZRSecurityEnsureCanRecord(ZRExecContext* context);

// The start-up rule: every category forbidden when noFilesOption ("-f") is set or ZRNOFILES is
// set to anything but "0"; otherwise the word is left as it is.
void ZRSecurityApplyStartupRule(bool noFilesOption);
// "securitypermissions": the allowed categories, and setting them, which forbids every category
// not named and never allows a forbidden one again.
uint32_t ZRSecurityGetPermissions();
void ZRSecuritySetPermissions(uint32_t allowed);
