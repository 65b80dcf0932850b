// The engine's globals: the settings behind the script-visible global properties, and the state
// that every layer of the engine shares (the quit flag, the depth of nested waits, the deferred
// work, the input of the last event). ZREngineInitGlobals gives each its default before anything
// else runs at start-up; a global without a listed default starts as zero, false or none. Engine
// thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/color.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"

// --- Run loop and start-up.
extern bool ZRquit;                   // every wait returns once it is set, and the main loop ends
extern bool ZRnoui;                   // the engine runs without a user interface
extern int32_t ZRwaitdepth;           // the number of waits running
extern uint32_t ZRdeferredwork;       // work deferred to the main loop: 1 redraw, 4 delete objects
extern int32_t ZRexitcode;
// An error nobody handled was written to standard error: a run that ends without a quit fails.
extern bool ZRunhandlederror;
// The machine stack that scripts request for the engine ("stacklimit"), and the size of the stack
// the engine runs on now; both start at kZRDefaultStackLimit bytes.
constexpr uint32_t kZRDefaultStackLimit = 8388608;
extern uint32_t ZRstacklimit;
extern uint32_t ZReffectivestacklimit;
extern uintptr_t ZRstackbase;         // the machine stack position at the start of a loop step
extern uint32_t ZRrecursionlimit;     // bytes of machine stack a script may use (400000)
extern double ZRmaxwait;              // seconds one main-loop step may wait (60)
extern bool ZRmmapfiles;              // files opened by scripts may be memory-mapped (true)
extern bool ZRabortall;               // set when an operation ran out of memory; aborts every run
extern bool ZRlockmessages;           // messages the engine raises are not sent
extern int32_t ZRtrydepth;            // try structures running: failures are not offered to the debugger
extern bool ZRlockerrordialogs;       // "lockerrordialogs": failures are not offered to the debugger
extern bool ZRshowinvisibles;          // "showinvisibles": stacks that follow the engine show hidden objects
extern bool ZRmessagepassed;          // the last handler run passed its message

// --- Input of the last event.
extern uint16_t ZRmodifierstate;  // 1 shift, 2 control, 4 alt, 0x80 caps lock
extern uint32_t ZRbuttonstate;    // bit n - 1 for button n
extern uint32_t ZReventtime;      // milliseconds
// The stack under the pointer and the pointer's position in its coordinates; the stack of the last
// click and the click's position.
extern ZRObjectHandle ZRmousestack;
extern int16_t ZRmousex;
extern int16_t ZRmousey;
extern ZRObjectHandle ZRclickstack;
extern int16_t ZRclickx;
extern int16_t ZRclicky;

// --- Timing settings, in milliseconds unless noted.
extern uint32_t ZRidlerate;              // between "idle" messages (200); "idleticks" is this * 60 / 1000
extern uint32_t ZRblinkrate;             // 600
extern uint32_t ZRmenuscrolldelays[2];   // a shortened menu's scroll steps, slow and fast (50, 20)
extern uint32_t ZReffectrate;            // 2000
extern uint32_t ZRmovespeed;             // pixels per second (200)
extern uint32_t ZRtooltipdelay;          // 500; 0 switches tooltips off
extern uint32_t ZRtooltipdisplaytime;    // 5000
extern uint32_t ZRdoubleclickinterval;   // 250
extern uint16_t ZRdoubleclickdelta;      // pixels (4)
extern uint16_t ZRdragdelta;             // pixels (4)
extern uint32_t ZRrepeatrate;            // 50
extern uint32_t ZRrepeatdelay;           // 250
extern uint32_t ZRtypingrate;            // 100
extern uint32_t ZRsyncrate;              // 20
extern uint32_t ZRqtidlerate;            // 50
extern double ZRsockettimeoutinterval;   // seconds (10)

// --- Files, images and sound.
extern uint32_t ZRstackfileversion;  // 8100
extern uint16_t ZRextendkey;         // 5
extern uint32_t ZRjpegquality;       // 100
extern uint32_t ZRpaintcompression;  // 6
extern double ZRscreengamma;         // 2.2
extern double ZRrecordrate;          // kHz (22.05)
extern uint16_t ZRrecordchannels;    // 1
extern uint16_t ZRrecordsamplesize;  // bits (8)
extern char ZRrecordcompression[5];  // four-character code ("raw ")
extern char ZRrecordinput[5];        // four-character code ("dflt")

// --- Tools and painting.
extern uint16_t ZRuserlevel;      // 8
extern uint16_t ZRlookandfeel;    // 2; the theme replaces it at engine open
extern uint32_t ZRtool;           // 1, the browse tool
extern uint32_t ZRbrush;          // pattern numbers: 108, 134, 102
extern uint32_t ZRspray;
extern uint32_t ZReraser;
extern uint32_t ZRpenpattern;     // 136
extern uint32_t ZRbrushpattern;   // 136
extern uint16_t ZRgridsize;       // 4
extern uint16_t ZRmultispace;     // 1
extern uint16_t ZRpolysides;      // 4
extern uint16_t ZRroundradius;    // 15
extern uint16_t ZRarcangle;       // 360
extern uint16_t ZRslices;         // 16
extern uint16_t ZRselectionmode;  // 1

// --- Colours. The pen, brush, selection-handle and accent colours are set by the screen.
// The link colours and underlineLinks are the engine's link settings (ZRdefaultlinkattributes).
extern ZRColor ZRhilitecolor;         // {0, 0, 32896}
extern ZRColor ZRpencolor;
extern ZRColor ZRbrushcolor;
extern ZRColor ZRselectionhandlecolor;
extern ZRColor ZRaccentcolor;

// --- Settings that start true.
extern bool ZRpointerfocus;
extern bool ZRraisemenus;
extern bool ZRraisepalettes;
extern bool ZRactivatepalettes;
extern bool ZRdontuseqt;
extern bool ZRdontuseqteffects;
extern bool ZRproportionalthumbs;
extern bool ZRallowinterrupts;
extern bool ZRsystemfileselector;   // the three selectors are replaced at engine open
extern bool ZRsystemcolorselector;
extern bool ZRsystemprintselector;
extern bool ZRtwelvehourtime;
extern bool ZRgridon;           // the "grid" setting, read by the snap (objects/grid.h)
extern bool ZRblindtyping;
extern bool ZRpowerkeys;
extern bool ZRnavigationarrows;
extern bool ZRtextarrows;
extern bool ZRemacskeybindings;  // fields take keys by the emacs table
extern bool ZRusermodify;
extern bool ZRallowinlineinput;

// --- Window placement, read by the screen.
extern bool ZRraisewindows;  // "raiseWindows": activating one engine window brings them all forward
// "windowBoundingRect": the area top-level windows are kept in and maximised to; the screen sets it
// to the first display's working area when it opens (all zero before).
extern ZRRectangle ZRwindowboundingrect;

// --- Values, each holding one reference made by ZREngineInitGlobals.
extern ZRNameRef ZRlogmessage;          // "log"
extern ZRStringRef ZRtooltipbackcolor;  // colour text, "255,255,207"
extern ZRNameRef ZRtooltipfont;         // "Helvetica"
extern uint16_t ZRtooltipfontsize;      // 12

// Gives every global its default. False, with out-of-memory pending, when a value cannot be made;
// the globals are then as ZREngineReleaseGlobals leaves them.
bool ZREngineInitGlobals();
// Releases the values the globals hold and sets those globals to none.
void ZREngineReleaseGlobals();
