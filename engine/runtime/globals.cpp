// The engine's globals and their defaults. ZREngineInitGlobals assigns every global here, zeros
// included, so that a second start-up begins from the same state as the first.
#include "runtime/globals.h"

#include <cstring>
#include <utility>

#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/link_attributes.h"

// Holds the engine's shared state as plain variables and brings it to a known start. Initialising
// releases the owned references of an earlier run, assigns the defaults, updates the recursion
// guard, and then makes the two names and one string that can fail. Releasing lets go of those
// three values alone and may be repeated. Until initialisation has run, the variables hold only
// their static values, which differ from many of the defaults.
bool ZRquit;
bool ZRnoui;
int32_t ZRwaitdepth;
uint32_t ZRdeferredwork;
int32_t ZRexitcode;
bool ZRunhandlederror;
uint32_t ZRstacklimit;
uint32_t ZReffectivestacklimit;
uintptr_t ZRstackbase;
uint32_t ZRrecursionlimit;
double ZRmaxwait;
bool ZRmmapfiles;
bool ZRabortall;
bool ZRlockmessages;
int32_t ZRtrydepth;
bool ZRlockerrordialogs;
bool ZRshowinvisibles;
bool ZRmessagepassed;

uint16_t ZRmodifierstate;
uint32_t ZRbuttonstate;
uint32_t ZReventtime;
ZRObjectHandle ZRmousestack;
int16_t ZRmousex;
int16_t ZRmousey;
ZRObjectHandle ZRclickstack;
int16_t ZRclickx;
int16_t ZRclicky;

uint32_t ZRidlerate;
uint32_t ZRblinkrate;
uint32_t ZRmenuscrolldelays[2];
uint32_t ZReffectrate;
uint32_t ZRmovespeed;
uint32_t ZRtooltipdelay;
uint32_t ZRtooltipdisplaytime;
uint32_t ZRdoubleclickinterval;
uint16_t ZRdoubleclickdelta;
uint16_t ZRdragdelta;
uint32_t ZRrepeatrate;
uint32_t ZRrepeatdelay;
uint32_t ZRtypingrate;
uint32_t ZRsyncrate;
uint32_t ZRqtidlerate;
double ZRsockettimeoutinterval;

uint32_t ZRstackfileversion;
uint16_t ZRextendkey;
uint32_t ZRjpegquality;
uint32_t ZRpaintcompression;
double ZRscreengamma;
double ZRrecordrate;
uint16_t ZRrecordchannels;
uint16_t ZRrecordsamplesize;
// Room for four characters and the terminating zero, which the 5-byte copies in SetDefaults fill
// exactly.
char ZRrecordcompression[5];
char ZRrecordinput[5];

uint16_t ZRuserlevel;
uint16_t ZRlookandfeel;
// ZRtool, ZRgridsize and ZRgridon have initialisers here as well as lines in SetDefaults; change
// both places together.
uint32_t ZRtool = 1;  // browse
uint32_t ZRbrush;
uint32_t ZRspray;
uint32_t ZReraser;
uint32_t ZRpenpattern;
uint32_t ZRbrushpattern;
uint16_t ZRgridsize = 4;
uint16_t ZRmultispace;
uint16_t ZRpolysides;
uint16_t ZRroundradius;
uint16_t ZRarcangle;
uint16_t ZRslices;
uint16_t ZRselectionmode;

ZRColor ZRhilitecolor;
ZRColor ZRpencolor;
ZRColor ZRbrushcolor;
ZRColor ZRselectionhandlecolor;
ZRColor ZRaccentcolor;

bool ZRpointerfocus;
bool ZRraisemenus;
bool ZRraisepalettes;
bool ZRactivatepalettes;
bool ZRdontuseqt;
bool ZRdontuseqteffects;
bool ZRproportionalthumbs;
bool ZRallowinterrupts;
bool ZRsystemfileselector;
bool ZRsystemcolorselector;
bool ZRsystemprintselector;
bool ZRtwelvehourtime;
bool ZRgridon = true;
bool ZRblindtyping;
bool ZRpowerkeys;
bool ZRnavigationarrows;
bool ZRtextarrows;
bool ZRemacskeybindings;
bool ZRusermodify;
bool ZRallowinlineinput;

bool ZRraisewindows;
ZRRectangle ZRwindowboundingrect;

// An owned reference, as are ZRtooltipbackcolor and ZRtooltipfont: SetDefaults leaves these three
// alone, and ZREngineReleaseGlobals lets them go.
ZRNameRef ZRlogmessage;
ZRStringRef ZRtooltipbackcolor;
ZRNameRef ZRtooltipfont;
uint16_t ZRtooltipfontsize;

namespace {

// Nothing here can fail, so the values that must be created are left to ZREngineInitGlobals. A new
// global needs its line here even when its default is zero, or the value of an earlier run
// survives.
void SetDefaults()
{
    ZRquit = false;
    ZRnoui = false;
    ZRwaitdepth = 0;
    ZRdeferredwork = 0;
    ZRexitcode = 0;
    ZRunhandlederror = false;
    ZRstacklimit = kZRDefaultStackLimit;
    // Starts equal to ZRstacklimit; both are in place before ZRRecursionGuardUpdate runs.
    ZReffectivestacklimit = kZRDefaultStackLimit;
    ZRstackbase = 0;
    ZRrecursionlimit = 400000;
    ZRmaxwait = 60.0;
    ZRmmapfiles = true;
    ZRabortall = false;
    ZRlockmessages = false;
    ZRtrydepth = 0;
    ZRlockerrordialogs = false;
    ZRshowinvisibles = false;
    ZRmessagepassed = false;

    ZRmodifierstate = 0;
    ZRbuttonstate = 0;
    ZReventtime = 0;
    // Both stack handles are cleared with their coordinates, so no object of an earlier run stays
    // recorded.
    ZRmousestack.Clear();
    ZRmousex = 0;
    ZRmousey = 0;
    ZRclickstack.Clear();
    ZRclickx = 0;
    ZRclicky = 0;

    ZRidlerate = 200;
    ZRblinkrate = 600;
    ZRmenuscrolldelays[0] = 50;
    ZRmenuscrolldelays[1] = 20;
    ZReffectrate = 2000;
    ZRmovespeed = 200;
    ZRtooltipdelay = 500;
    ZRtooltipdisplaytime = 5000;
    ZRdoubleclickinterval = 250;
    ZRdoubleclickdelta = 4;
    ZRdragdelta = 4;
    ZRrepeatrate = 50;
    ZRrepeatdelay = 250;
    ZRtypingrate = 100;
    ZRsyncrate = 20;
    ZRqtidlerate = 50;
    ZRsockettimeoutinterval = 10.0;

    ZRstackfileversion = 8100;
    ZRextendkey = 5;
    ZRjpegquality = 100;
    ZRpaintcompression = 6;
    ZRscreengamma = 2.2;
    ZRrecordrate = 22.05;
    ZRrecordchannels = 1;
    ZRrecordsamplesize = 8;
    // The count of 5 takes in the terminating zero; the space in "raw " is the fourth character
    // and must stay.
    std::memcpy(ZRrecordcompression, "raw ", 5);
    std::memcpy(ZRrecordinput, "dflt", 5);

    ZRuserlevel = 8;
    ZRlookandfeel = 2;
    ZRtool = 1;
    ZRbrush = 108;
    ZRspray = 134;
    ZReraser = 102;
    ZRpenpattern = 136;
    ZRbrushpattern = 136;
    ZRgridsize = 4;
    ZRmultispace = 1;
    ZRpolysides = 4;
    ZRroundradius = 15;
    ZRarcangle = 360;
    ZRslices = 16;
    ZRselectionmode = 1;

    ZRhilitecolor = {0, 0, 32896};
    // This record is not among the variables above, but it is reset with them so that it too
    // starts afresh.
    ZRLinkAttributesReset(&ZRdefaultlinkattributes);
    ZRpencolor = {0, 0, 0};
    ZRbrushcolor = {0, 0, 0};
    ZRselectionhandlecolor = {0, 0, 0};
    ZRaccentcolor = {0, 0, 0};

    ZRraisewindows = false;
    ZRwindowboundingrect = ZRRectangle{0, 0, 0, 0};

    // Apart from ZRgridon and ZRemacskeybindings, the flags in this group are false in static
    // storage and true from here on, so code that reads one before initialisation sees the
    // opposite value.
    ZRpointerfocus = true;
    ZRraisemenus = true;
    ZRraisepalettes = true;
    ZRactivatepalettes = true;
    ZRdontuseqt = true;
    ZRdontuseqteffects = true;
    ZRproportionalthumbs = true;
    ZRallowinterrupts = true;
    ZRsystemfileselector = true;
    ZRsystemcolorselector = true;
    ZRsystemprintselector = true;
    ZRtwelvehourtime = true;
    ZRgridon = true;
    ZRblindtyping = true;
    ZRpowerkeys = true;
    ZRnavigationarrows = true;
    ZRtextarrows = true;
    ZRemacskeybindings = false;
    ZRusermodify = true;
    ZRallowinlineinput = true;

    ZRtooltipfontsize = 12;
}

}  // namespace

bool ZREngineInitGlobals()
{
    // Must come before the assignments at the end, which would otherwise overwrite references
    // still held from an earlier start and leak them.
    ZREngineReleaseGlobals();
    SetDefaults();
    ZRRecursionGuardUpdate();
    // The new values stay in locals until all three exist. If one cannot be made, the locals
    // release the others and the globals remain null, though the defaults are already set.
    ZRAutoRef<ZRNameRef> logMessage, tooltipFont;
    ZRAutoRef<ZRStringRef> tooltipBackColor;
    // The lengths leave out the terminating zero, 3 for "log" and 9 for "Helvetica", and must
    // change with the text.
    if (!ZRNameCreateWithNativeChars("log", 3, logMessage.Out()) ||
        !ZRNameCreateWithNativeChars("Helvetica", 9, tooltipFont.Out()) ||
        !ZRStringCreateWithCString("255,255,207", tooltipBackColor.Out()))
        return false;
    ZRlogmessage = logMessage.Take();
    ZRtooltipfont = tooltipFont.Take();
    ZRtooltipbackcolor = tooltipBackColor.Take();
    return true;
}

// Each global is set to null before its old value is released, so a second call finds null and
// releases no reference twice.
void ZREngineReleaseGlobals()
{
    ZRValueRelease(std::exchange(ZRlogmessage, nullptr));
    ZRValueRelease(std::exchange(ZRtooltipfont, nullptr));
    ZRValueRelease(std::exchange(ZRtooltipbackcolor, nullptr));
}
