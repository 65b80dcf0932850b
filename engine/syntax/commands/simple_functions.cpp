// The no-operand and one-operand function families: the member tables, in function-code order,
// and the two classes that parse and evaluate any member. Bodies the engine does not have yet are
// left empty in the tables; the comment of each one-operand row names the body it waits for.
#include "syntax/simple_functions.h"

#include <algorithm>
#include <span>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "library/clipboard_commands.h"
#include "library/crypto.h"
#include "library/digests.h"
#include "library/drag_and_drop.h"
#include "library/files.h"
#include "library/filters.h"
#include "library/font_queries.h"
#include "library/global_properties.h"
#include "library/format_and_merge.h"
#include "library/multimedia.h"
#include "library/network.h"
#include "library/numeric.h"
#include "library/pasteboard.h"
#include "library/object_queries.h"
#include "library/pointer_and_screen.h"
#include "library/runtime_info.h"
#include "library/runtime_types.h"
#include "library/string_characters.h"
#include "syntax/expression_parser.h"
#include "syntax/script_point.h"

namespace {


// The modifier-key functions in the no-operand shape.
template <uint16_t Bit, bool Event>
void ModifierKey(ZRExecContext& ctxt, ZRStringRef& r)
{
    // Bit and Event are template arguments, so each instantiation has the plain context-and-result
    // signature the member table needs. Capslockkey and eventcapslockkey, for example, differ only
    // in Event being false or true, and the command and control rows share kZRModifierControl.
    ZRInterfaceEvalModifierKey(ctxt, Bit, Event, r);
}

// The object reference functions in the no-operand shape.
template <bool (*F)(ZRExecContext&, ZRStringRef*)>
void ReferenceText(ZRExecContext& ctxt, ZRStringRef& r)
{
    // F reports failure by its return value, whereas Eval looks at the context. A false return
    // with no error recorded is therefore turned into an error status, so that the failure is not
    // lost; an error F has already raised is left as it stands.
    if (!F(ctxt, &r) && !ctxt.HasError())
        ctxt.SetStatus(kZRExecStatusError);
}

// Each row gives the function code, the kind of result and the body to call. Rows must stay in
// strictly rising code order because the lookup is a binary search; gaps are fine, as between 4
// and 11. Spellings that mean the same function share one row, as cmdkey and commandkey share 41,
// while commandkey and controlkey have separate codes but the same body. None of these codes
// appears in the one-operand table.
constexpr ZRNoOperandMember kNoOperandMembers[] = {
    {4, ZRFunctionResult::kString, {ZRRuntimeEvalAlternateLanguages}},  // alternatelanguages
    {11, ZRFunctionResult::kString, {ZRRuntimeEvalBackScripts}},  // backscripts
    {18, ZRFunctionResult::kInt, {ZRRuntimeEvalBuildNumber}},  // buildnumber
    {20, ZRFunctionResult::kString, {ZRNetworkEvalCachedUrls}},  // cachedurl, cachedurls
    {21, ZRFunctionResult::kName, {ModifierKey<kZRModifierCapsLock, false>}},  // capslockkey
    {25, ZRFunctionResult::kString, {ZRCryptoEvalCipherNames}},  // ciphernames
    {26, ZRFunctionResult::kString, {ZRFieldEvalClickChar}},  // clickchar
    {27, ZRFunctionResult::kString, {ZRFieldEvalClickCharChunk}},  // clickcharchunk
    {28, ZRFunctionResult::kString, {ZRFieldEvalClickChunk}},  // clickchunk
    {29, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalClickField>}},  // clickfield
    {30, ZRFunctionResult::kInt, {ZRInterfaceEvalClickH}},  // clickh
    {31, ZRFunctionResult::kString, {ZRFieldEvalClickLine}},  // clickline
    {32, ZRFunctionResult::kString, {ZRInterfaceEvalClickLoc}},  // clickloc
    {33, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalClickStack>}},  // clickstack
    {34, ZRFunctionResult::kString, {ZRFieldEvalClickText}},  // clicktext
    {35, ZRFunctionResult::kInt, {ZRInterfaceEvalClickV}},  // clickv
    {36, ZRFunctionResult::kName, {ZRPasteboardEvalClipboard}},  // clipboard
    {39, ZRFunctionResult::kString, {ZRInterfaceEvalColorNames}},  // colornames
    {41, ZRFunctionResult::kName, {ModifierKey<kZRModifierControl, false>}},  // cmdkey, commandkey
    {42, ZRFunctionResult::kString, {ZRRuntimeEvalCommandName}},  // cmdname, commandname
    {43, ZRFunctionResult::kString, {ZRRuntimeEvalCommandNames}},  // commandnames
    {46, ZRFunctionResult::kString, {ZRRuntimeEvalConstantNames}},  // constantnames
    {47, ZRFunctionResult::kName, {ModifierKey<kZRModifierControl, false>}},  // controlkey, ctrlkey
    {51, ZRFunctionResult::kString, {}},  // dateformat
    {55, ZRFunctionResult::kDouble, {ZRFilesEvalDiskSpace}},  // diskspace
    {56, ZRFunctionResult::kString, {ZRNetworkEvalDNSServers}},  // dnsservers
    {57, ZRFunctionResult::kString, {ZRPasteboardEvalDragDestination}},  // dragdestination
    {58, ZRFunctionResult::kString, {ZRPasteboardEvalDragSource}},  // dragsource
    {61, ZRFunctionResult::kString, {ZRPasteboardEvalDropChunk}},  // dropchunk
    {63, ZRFunctionResult::kName, {ZRRuntimeEvalEnvironment}},  // environment
    {73, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalFocusedObject>}},  // focusedobject
    {79, ZRFunctionResult::kString, {ZRFieldEvalFoundChunk}},  // foundchunk
    {80, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalFoundField>}},  // foundfield
    {81, ZRFunctionResult::kString, {ZRFieldEvalFoundLine}},  // foundline
    {82, ZRFunctionResult::kString, {ZRFieldEvalFoundLoc}},  // foundloc
    {83, ZRFunctionResult::kString, {ZRFieldEvalFoundText}},  // foundtext
    {84, ZRFunctionResult::kString, {ZRRuntimeEvalFrontScripts}},  // frontscripts
    {85, ZRFunctionResult::kString, {ZRRuntimeEvalFunctionNames}},  // functionnames
    {90, ZRFunctionResult::kString, {ZRRuntimeEvalGlobalNames}},  // globalnames, globals
    {93, ZRFunctionResult::kInt, {ZRRuntimeEvalHeapSpace}},  // heapspace
    {96, ZRFunctionResult::kString, {ZRNetworkEvalHostName}},  // hostname
    {98, ZRFunctionResult::kOwn, {ZRRuntimeEvalInterrupt}},  // interrupt
    {104, ZRFunctionResult::kString, {ZRInterfaceEvalKeysDown}},  // keysdown
    {111, ZRFunctionResult::kString, {ZRRuntimeEvalLocalNames}},  // localnames
    {116, ZRFunctionResult::kString, {ZRRuntimeEvalMachine}},  // machine
    {117, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalMainStacks>}},  // mainstacks
    {126, ZRFunctionResult::kString, {ZRInterfaceEvalMenuButton}},  // menubutton, menuobject
    {127, ZRFunctionResult::kString, {ZRInterfaceEvalMenus}},  // menus
    {131, ZRFunctionResult::kString, {}},  // monthnames
    {133, ZRFunctionResult::kString, {ZRFieldEvalMouseChar}},  // mousechar
    {134, ZRFunctionResult::kString, {ZRFieldEvalMouseCharChunk}},  // mousecharchunk
    {135, ZRFunctionResult::kString, {ZRFieldEvalMouseChunk}},  // mousechunk
    {136, ZRFunctionResult::kBool, {ZRInterfaceEvalMouseClick}},  // mouseclick
    {137, ZRFunctionResult::kColor, {ZRInterfaceEvalMouseColor}},  // mousecolor
    {138, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalMouseControl>}},  // mousecontrol
    {139, ZRFunctionResult::kInt, {ZRInterfaceEvalMouseH}},  // mouseh
    {140, ZRFunctionResult::kString, {ZRFieldEvalMouseLine}},  // mouseline
    {141, ZRFunctionResult::kString, {ZRInterfaceEvalMouseLoc}},  // mouseloc
    {142, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalMouseStack>}},  // mousestack
    {143, ZRFunctionResult::kString, {ZRFieldEvalMouseText}},  // mousetext
    {144, ZRFunctionResult::kInt, {ZRInterfaceEvalMouseV}},  // mousev
    {145, ZRFunctionResult::kString, {ZRMultimediaEvalMovie}},  // movie, movies
    {146, ZRFunctionResult::kString, {ZRInterfaceEvalMovingControls}},  // movingcontrols
    {153, ZRFunctionResult::kString, {ZRFilesEvalOpenFiles}},  // openfiles
    {154, ZRFunctionResult::kString, {ZRFilesEvalOpenProcesses}},  // openprocesses
    {155, ZRFunctionResult::kString, {ZRFilesEvalOpenProcessIds}},  // openprocessids
    {156, ZRFunctionResult::kString, {ZRNetworkEvalOpenSockets}},  // opensockets
    {157, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalOpenStacks>}},  // openstacks, windows
    {158, ZRFunctionResult::kName, {ModifierKey<kZRModifierAlt, false>}},  // altkey, optionkey
    {163, ZRFunctionResult::kString, {ZRRuntimeEvalParams}},  // params
    {164, ZRFunctionResult::kInt, {ZRRuntimeEvalParamCount}},  // paramcount
    {165, ZRFunctionResult::kString, {ZRRuntimeEvalPendingMessages}},  // pendingmessages
    {166, ZRFunctionResult::kName, {ZRRuntimeEvalPlatform}},  // platform
    {169, ZRFunctionResult::kInt, {ZRFilesEvalProcessId}},  // processid
    {170, ZRFunctionResult::kString, {ZRRuntimeEvalProcessor}},  // processor
    {171, ZRFunctionResult::kString, {ZRRuntimeEvalPropertyNames}},  // propertynames
    {172, ZRFunctionResult::kString, {ZRMultimediaEvalQTEffects}},  // qteffects
    {173, ZRFunctionResult::kString, {ZRMultimediaEvalQTVersion}},  // qtversion
    {176, ZRFunctionResult::kString, {ZRMultimediaEvalRecordCompressionTypes}},  // recordcompressiontypes
    {177, ZRFunctionResult::kString, {ZRMultimediaEvalRecordFormats}},  // recordformats
    {178, ZRFunctionResult::kInt, {ZRMultimediaEvalRecordLoudness}},  // recordloudness
    {180, ZRFunctionResult::kOwn, {ZRRuntimeEvalResult}},  // result
    {183, ZRFunctionResult::kDouble, {ZRInterfaceEvalScreenColors}},  // screencolors
    {184, ZRFunctionResult::kInt, {ZRInterfaceEvalScreenDepth}},  // screendepth
    {185, ZRFunctionResult::kString, {ZRInterfaceEvalScreenLoc}},  // screenloc
    {186, ZRFunctionResult::kName, {ZRInterfaceEvalScreenName}},  // screenname
    {189, ZRFunctionResult::kName, {ZRInterfaceEvalScreenType}},  // screentype
    {190, ZRFunctionResult::kName, {ZRInterfaceEvalScreenVendor}},  // screenvendor
    {191, ZRFunctionResult::kString, {ZRRuntimeEvalScriptLimits}},  // scriptlimits
    {195, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalSelectedField>}},  // selectedfield
    {196, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalSelectedImage>}},  // selectedimage
    {200, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalSelectedGraphic>}},  // selectedgraphic, selectedobject, selectedobjects, selobj, selobjs
    {205, ZRFunctionResult::kName, {ModifierKey<kZRModifierShift, false>}},  // shiftkey
    {210, ZRFunctionResult::kString, {ZRMultimediaEvalSound}},  // sound
    {213, ZRFunctionResult::kString, {ReferenceText<ZRInterfaceEvalStacks>}},  // stacks
    {214, ZRFunctionResult::kInt, {ZRRuntimeEvalStackSpace}},  // stackspace
    {217, ZRFunctionResult::kInt, {ZRRuntimeEvalSysError}},  // syserror
    {218, ZRFunctionResult::kString, {ZRRuntimeEvalSystemVersion}},  // systemversion
    {221, ZRFunctionResult::kString, {ZRFilesEvalTempName}},  // tempname
    {237, ZRFunctionResult::kDouble, {}},  // tick, ticks
    {238, ZRFunctionResult::kString, {}},  // time
    {253, ZRFunctionResult::kString, {ZRRuntimeEvalVariableNames}},  // variablenames
    {254, ZRFunctionResult::kName, {ZRRuntimeEvalVersion}},  // version
    {255, ZRFunctionResult::kInt, {ZRInterfaceEvalWaitDepth}},  // waitdepth
    {256, ZRFunctionResult::kString, {}},  // weekdaynames
    {276, ZRFunctionResult::kName, {ModifierKey<kZRModifierCapsLock, true>}},  // eventcapslockkey
    {277, ZRFunctionResult::kName, {ModifierKey<kZRModifierControl, true>}},  // eventcommandkey
    {278, ZRFunctionResult::kName, {ModifierKey<kZRModifierControl, true>}},  // eventcontrolkey
    {279, ZRFunctionResult::kName, {ModifierKey<kZRModifierAlt, true>}},  // eventaltkey, eventoptionkey
    {280, ZRFunctionResult::kName, {ModifierKey<kZRModifierShift, true>}},  // eventshiftkey
};

// Each row starts with the function code, followed by two error numbers, for an operand that does
// not parse and one that cannot be converted. Then come the operand kind, the result kind and the
// body. Error numbers need not be unique: chartonum, nativechartonum and codepointtonum share 31
// and 59, and numtochar, numtonativechar and numtocodepoint share 257 and 341. The code must be
// unique and rising, so a new row goes where its code belongs, not beside its relatives.
constexpr ZROneOperandMember kOneOperandMembers[] = {
    {1, 3, 3, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalAbs}},  // abs: ZRNumericEvalAbs
    {2, 5, 6, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalAcos}},  // acos: ZRNumericEvalAcos
    {3, 9, 13, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFilesEvalAliasReference}},  // aliasreference: ZRFilesEvalAliasReference
    {7, 18, 26, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalAsin}},  // asin: ZRNumericEvalAsin
    {8, 23, 34, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalAtan}},  // atan: ZRNumericEvalAtan
    {13, 25, 37, ZRFunctionOperand::kString, ZRFunctionResult::kData, {ZRFiltersEvalBase64Decode}},  // base64decode: ZRFiltersEvalBase64Decode
    {14, 26, 38, ZRFunctionOperand::kData, ZRFunctionResult::kString, {ZRFiltersEvalBase64Encode}},  // base64encode: ZRFiltersEvalBase64Encode
    {15, 552, 844, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRStringsEvalBidiDirection}},  // bididirection: ZRStringsEvalBidiDirection
    {22, 475, 667, ZRFunctionOperand::kString, ZRFunctionResult::kInt, {ZRStringsEvalByteToNum}},  // bytetonum: ZRStringsEvalByteToNum
    {23, 554, 861, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalCeiling}},  // ceil, ceiling: ZRNumericEvalCeiling
    {24, 31, 59, ZRFunctionOperand::kValue, ZRFunctionResult::kOwn, {ZRStringsEvalCharToNum}},  // chartonum: ZRStringsEvalCharToNum
    {45, 54, 114, ZRFunctionOperand::kData, ZRFunctionResult::kData, {ZRFiltersEvalCompress}},  // compress: ZRFiltersEvalCompress
    {49, 64, 129, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalCos}},  // cos: ZRNumericEvalCos
    {52, 74, 140, ZRFunctionOperand::kData, ZRFunctionResult::kData, {ZRFiltersEvalDecompress}},  // decompress: ZRFiltersEvalDecompress
    {62, 96, 180, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRCryptoEvalZrEncrypt}},  // zrencrypt: ZRCryptoEvalZrEncrypt
    {65, 120, 195, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalExp}},  // exp: ZRNumericEvalExp
    {66, 100, 184, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalExp1}},  // exp1: ZRNumericEvalExp1
    {67, 99, 182, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalExp10}},  // exp10: ZRNumericEvalExp10
    {68, 101, 186, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalExp2}},  // exp2: ZRNumericEvalExp2
    {69, 121, 197, ZRFunctionOperand::kArray, ZRFunctionResult::kString, {ZRArraysEvalExtents}},  // extents: ZRArraysEvalExtents
    {71, 135, 212, ZRFunctionOperand::kName, ZRFunctionResult::kString, {ZRInterfaceEvalFlushEvents}},  // flushevents: ZRInterfaceEvalFlushEvents
    {72, 553, 860, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalFloor}},  // floor: ZRNumericEvalFloor
    {74, 583, 908, ZRFunctionOperand::kString, ZRFunctionResult::kName, {ZRInterfaceEvalFontLanguage}},  // fontlanguage: ZRInterfaceEvalFontLanguage
    {76, 138, 215, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRInterfaceEvalFontSizes}},  // fontsizes: ZRInterfaceEvalFontSizes
    {89, 149, 225, ZRFunctionOperand::kPoint, ZRFunctionResult::kPoint, {ZRInterfaceEvalGlobalLoc}},  // globalloc: ZRInterfaceEvalGlobalLoc
    {92, 177, 244, ZRFunctionOperand::kValue, ZRFunctionResult::kBool, {ZRRuntimeEvalHasMemory}},  // hasmemory: ZRRuntimeEvalHasMemory
    {94, 180, 247, ZRFunctionOperand::kName, ZRFunctionResult::kString, {ZRNetworkEvalHostAddress}},  // hostaddress: ZRNetworkEvalHostAddress
    {95, 181, 248, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRNetworkEvalHostAddressToName}},  // hostaddresstoname: ZRNetworkEvalHostAddressToName
    {100, 207, 273, ZRFunctionOperand::kString, ZRFunctionResult::kBool, {ZRRuntimeEvalIsNumber}},  // isnumber: ZRRuntimeEvalIsNumber
    {101, 208, 274, ZRFunctionOperand::kData, ZRFunctionResult::kData, {ZRFiltersEvalIsoToMac}},  // isotomac: ZRFiltersEvalIsoToMac
    {105, 213, 281, ZRFunctionOperand::kString, ZRFunctionResult::kInt, {ZRStringsEvalLength}},  // len, length: ZRStringsEvalLength
    {108, 215, 286, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalLn}},  // ln: ZRNumericEvalLn
    {109, 214, 284, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalLn1}},  // ln1: ZRNumericEvalLn1
    {110, 221, 290, ZRFunctionOperand::kPoint, ZRFunctionResult::kPoint, {ZRInterfaceEvalLocalLoc}},  // localloc: ZRInterfaceEvalLocalLoc
    {112, 224, 291, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalLog10}},  // log10: ZRNumericEvalLog10
    {113, 225, 293, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalLog2}},  // log2: ZRNumericEvalLog2
    {114, 226, 295, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFilesEvalLongFilePath}},  // longfilepath: ZRFilesEvalLongFilePath
    {115, 227, 296, ZRFunctionOperand::kData, ZRFunctionResult::kData, {ZRFiltersEvalMacToIso}},  // mactoiso: ZRFiltersEvalMacToIso
    {122, 240, 307, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRMultimediaEvalMciSendString}},  // mcisendstring: ZRMultimediaEvalMciSendString
    {123, 241, 308, ZRFunctionOperand::kData, ZRFunctionResult::kData, {ZRDigestEvalMD5Digest}},  // md5digest: ZRDigestEvalMD5Digest
    {128, 244, 310, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRStringsEvalMerge}},  // merge: ZRStringsEvalMerge
    {147, 31, 59, ZRFunctionOperand::kString, ZRFunctionResult::kUInt, {ZRStringsEvalNativeCharToNum}},  // nativechartonum: ZRStringsEvalNativeCharToNum
    {148, 257, 341, ZRFunctionOperand::kUInt, ZRFunctionResult::kOwn, {ZRStringsEvalNumToChar}},  // numtochar: ZRStringsEvalNumToChar
    {149, 257, 341, ZRFunctionOperand::kUInt, ZRFunctionResult::kString, {ZRStringsEvalNumToNativeChar}},  // numtonativechar: ZRStringsEvalNumToNativeChar
    {150, 257, 341, ZRFunctionOperand::kUInt, ZRFunctionResult::kString, {ZRStringsEvalNumToCodepoint}},  // numtocodepoint: ZRStringsEvalNumToCodepoint
    {151, 474, 668, ZRFunctionOperand::kInt, ZRFunctionResult::kData, {ZRStringsEvalNumToByte}},  // numtobyte: ZRStringsEvalNumToByte
    {160, 271, 247, ZRFunctionOperand::kName, ZRFunctionResult::kString, {ZRNetworkEvalPeerAddress}},  // peeraddress: ZRNetworkEvalPeerAddress
    {162, 266, 381, ZRFunctionOperand::kInt, ZRFunctionResult::kOwn, {ZRRuntimeEvalParam}},  // param: ZRRuntimeEvalParam
    {175, 304, 469, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalRandom}},  // random: ZRNumericEvalRandom
    {204, 377, 540, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFilesEvalShell}},  // shell: ZRFilesEvalShell
    {206, 378, 542, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFilesEvalShortFilePath}},  // shortfilepath: ZRFilesEvalShortFilePath
    {207, 382, 548, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalSin}},  // sin: ZRNumericEvalSin
    {211, 386, 553, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFilesEvalSpecialFolderPath}},  // specialfolderpath: ZRFilesEvalSpecialFolderPath
    {212, 387, 554, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalSqrt}},  // sqrt: ZRNumericEvalSqrt
    {219, 415, 588, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalTan}},  // tan: ZRNumericEvalTan
    {239, 420, 597, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRStringsEvalLower}},  // lower, tolower: ZRStringsEvalLower
    {240, 422, 599, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRStringsEvalUpper}},  // toupper, upper: ZRStringsEvalUpper
    {243, 423, 600, ZRFunctionOperand::kArray, ZRFunctionResult::kArray, {ZRArraysEvalTranspose}},  // transpose: ZRArraysEvalTranspose
    {245, 424, 602, ZRFunctionOperand::kDouble, ZRFunctionResult::kDouble, {ZRNumericEvalTrunc}},  // trunc: ZRNumericEvalTrunc
    {246, 31, 59, ZRFunctionOperand::kString, ZRFunctionResult::kUInt, {ZRStringsEvalCodepointToNum}},  // codepointtonum: ZRStringsEvalCodepointToNum
    {249, 437, 614, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFiltersEvalURLDecode}},  // urldecode: ZRFiltersEvalURLDecode
    {250, 438, 615, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRFiltersEvalURLEncode}},  // urlencode: ZRFiltersEvalURLEncode
    {251, 439, 616, ZRFunctionOperand::kString, ZRFunctionResult::kString, {ZRNetworkEvalURLStatus}},  // urlstatus: ZRNetworkEvalURLStatus
    {264, 476, 671, ZRFunctionOperand::kData, ZRFunctionResult::kArray, {ZRArraysEvalArrayDecode}},  // arraydecode: ZRArraysEvalArrayDecode
    {265, 497, 717, ZRFunctionOperand::kUInt, ZRFunctionResult::kData, {ZRCryptoEvalRandomBytes}},  // randombytes: ZRCryptoEvalRandomBytes
    {266, 498, 718, ZRFunctionOperand::kData, ZRFunctionResult::kData, {ZRDigestEvalSHA1Digest}},  // sha1digest: ZRDigestEvalSHA1Digest
};

// A constexpr function, so that the order of both tables can be proved while compiling and costs
// nothing at run time. It works on any row type with a code field.
template <typename Member>
constexpr bool IsSortedByCode(std::span<const Member> members)
{
    // Starting at 1 lets each row be compared with the one before it, and makes an empty or
    // single-row table pass without a comparison.
    for (size_t i = 1; i < members.size(); ++i)
        if (members[i - 1].code >= members[i].code)
            return false;
    return true;
}
// A row added out of order, or a code used twice, stops the build here. Without this the binary
// search could miss rows that are in the table, and the function would seem not to exist.
static_assert(IsSortedByCode<ZRNoOperandMember>(kNoOperandMembers));
// The error columns are not checked and do not rise with the code: code 14 has 26 and 38, code 15
// has 552 and 844, and code 22 goes back to 475 and 667.
static_assert(IsSortedByCode<ZROneOperandMember>(kOneOperandMembers));

// Looks a code up by binary search and returns a pointer to the row itself, not a copy. Both
// tables are static, so the pointer stays good for the life of the program.
template <typename Member>
const Member* FindMember(std::span<const Member> members, int16_t code)
{
    // Finds the first row whose code is not below the wanted one, which is not yet a match.
    // Looking for 19 among the no-operand members stops at the row for 20, and looking for 300
    // runs to the end.
    auto found = std::lower_bound(members.begin(), members.end(), code,
                                  [](const Member& member, int16_t wanted) { return member.code < wanted; });
    // The end test has to come first, since the end iterator must not be dereferenced. The
    // equality test then turns a near miss, such as 20 for 19, into null.
    return found != members.end() && found->code == code ? &*found : nullptr;
}

}  // namespace

// Returns null for a code that is not a no-operand member, including codes of the other table:
// 163, params, is found here, but 162, param, is not.
const ZRNoOperandMember* ZRNoOperandFunctionFindMember(int16_t code)
{
    return FindMember<ZRNoOperandMember>(kNoOperandMembers, code);
}

// The counterpart for functions with an operand. As the two tables have no code in common, at most
// one of the two lookups succeeds for a given code.
const ZROneOperandMember* ZROneOperandFunctionFindMember(int16_t code)
{
    return FindMember<ZROneOperandMember>(kOneOperandMembers, code);
}

ZRParseStatus ZRNoOperandFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // There is no operand to keep, so parsing stores no expression of its own and Eval works from
    // m_member alone. The helper is told whether "the" came before the name, as that decides the
    // accepted form.
    return ParseNoOperandCall(sp, afterThe);
}

void ZRNoOperandFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    const ZRFunctionBody& body = m_member.body;
    // The shape says which function pointer in the body is to be called and so which type of local
    // receives the result. It is the shape that is consulted here, not the row's result kind, so
    // the two have to agree in the table.
    switch (body.shape) {
    // Text results start as null and are stored only if the body left no error; otherwise out
    // keeps what the caller had in it. The reference goes to out as it is, with no release here
    // afterwards.
    case ZRFunctionBody::Shape::kToString: {
        ZRStringRef r = nullptr;
        body.toString(ctxt, r);
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r);
        return;
    }
    // A plain number needs no reference handling. The zero is only a starting value and does not
    // reach out when the body raises an error.
    case ZRFunctionBody::Shape::kToInt: {
        int32_t r = 0;
        body.toInt(ctxt, r);
        if (!ctxt.HasError())
            ZRExecValueSetInt(out, r);
        return;
    }
    // For bodies that choose the type of their result themselves, so a general value reference is
    // used in place of a string.
    case ZRFunctionBody::Shape::kToValue: {
        ZRValueRef r = nullptr;
        body.toValue(ctxt, r);
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r);
        return;
    }
    // A shape without a case above ends as an execution error, not as an empty result. A new shape
    // used in the no-operand table needs its own case here.
    default:
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
}

ZROneOperandFunction::~ZROneOperandFunction()
{
    // The node owns its operand expression. Nothing is freed when parsing failed before an operand
    // was stored.
    delete m_operand;
}

ZRParseStatus ZROneOperandFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    ZRScriptSymbol symbol;
    ZRScriptPoint here(sp);
    // A look ahead, made only to tell a missing operand from a bad one. Whatever symbol it reads
    // is given back before the operand is parsed.
    const ZRParseStatus next = ZRScriptPointNext(sp, &symbol);
    // An error met while reading is passed on as it is, so that no second parse error is thrown on
    // top of it.
    if (next == kZRParseError)
        return kZRParseError;
    // The saved copy puts sp back in front of the symbol just read, so ParseOneOperand sees the
    // opening parenthesis or "of" itself. It also means the error below is raised at the position
    // where the operand should have begun.
    sp.Assign(here);
    // When a line ends right after the name, as in "put the abs", the general code for a missing
    // "of" is reported instead of the member's own parse error.
    if (next == kZRParseEndOfLine || next == kZRParseEndOfScript)
        return ZRScriptPointThrowParseError(sp, kZRParseErrorOfExpected);
    if (ParseOneOperand(sp, afterThe, &m_operand) == kZRParseNormal)
        return kZRParseNormal;
    // Every other operand failure is reported under the code in the member's row, which is how one
    // class can give a separate message for sin and for sqrt.
    return ZRScriptPointThrowParseError(sp, m_member.parseError);
}

// Each case follows the same steps: convert the operand to the type the body takes, call the body,
// and store the result if the context has no error. A failed conversion returns before the body
// runs, reported under the row's evalError. The cases differ in the types and in who holds the
// references.
void ZROneOperandFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    const ZRFunctionBody& body = m_member.body;
    // As with the no-operand functions, the body's shape picks the case. The row's operand and
    // result kinds are not read here, so changing them alone does not change how a member is
    // evaluated.
    switch (body.shape) {
    // The numeric functions come through here; for sqrt of 16, x is 16 and r becomes 4. Neither
    // local is initialised: x is read only after a successful conversion, and r only when the body
    // has raised no error.
    case ZRFunctionBody::Shape::kDoubleToDouble: {
        double x, r;
        if (!ctxt.EvalExprAsDouble(m_operand, m_member.evalError, &x))
            return;
        body.doubleToDouble(ctxt, x, r);
        if (!ctxt.HasError())
            ZRExecValueSetDouble(out, r);
        return;
    }
    // Used where an array goes in and another comes out, as for transpose. Both references sit in
    // holders, so the operand is released on every way out of the case.
    case ZRFunctionBody::Shape::kArrayToArray: {
        ZRAutoRef<ZRArrayRef> array, r;
        if (!ctxt.EvalExprAsArray(m_operand, m_member.evalError, array.Out()))
            return;
        body.arrayToArray(ctxt, array.Get(), r.Out());
        // Take gives the reference up to out. With Get the holder would still own it and release
        // it on leaving the case, leaving out with a value it could not rely on. On an error the
        // result stays in its holder and is released there.
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // The types differ here, so two separate holders are needed; extents, which reads an array and
    // answers with text, is of this kind.
    case ZRFunctionBody::Shape::kArrayToString: {
        ZRAutoRef<ZRArrayRef> array;
        ZRAutoRef<ZRStringRef> r;
        if (!ctxt.EvalExprAsArray(m_operand, m_member.evalError, array.Out()))
            return;
        body.arrayToString(ctxt, array.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // The operand is converted to binary data, not to text, before it is decoded, as arraydecode
    // requires. The array it builds is handed to out only on success.
    case ZRFunctionBody::Shape::kDataToArray: {
        ZRAutoRef<ZRDataRef> data;
        ZRAutoRef<ZRArrayRef> r;
        if (!ctxt.EvalExprAsData(m_operand, m_member.evalError, data.Out()))
            return;
        body.dataToArray(ctxt, data.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // The body decides the type of the result, as for param, where the integer is the number of
    // the parameter wanted. It fills r through a reference instead of a pointer, which is why r is
    // a plain reference and not a holder with Out.
    case ZRFunctionBody::Shape::kIntToValue: {
        int32_t x;
        ZRValueRef r = nullptr;
        if (!ctxt.EvalExprAsInt(m_operand, m_member.evalError, &x))
            return;
        body.intToValue(ctxt, x, r);
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r);
        return;
    }
    // The text functions, such as tolower and urlencode. One declaration makes both holders
    // because operand and result have the same type.
    case ZRFunctionBody::Shape::kStringToString: {
        ZRAutoRef<ZRStringRef> text, r;
        if (!ctxt.EvalExprAsString(m_operand, m_member.evalError, text.Out()))
            return;
        body.stringToString(ctxt, text.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // The next three cases differ only in their reference types, so they share EvalReferences. The
    // conversion passed in must produce the operand type named first: base64decode reads a string
    // and gives data.
    case ZRFunctionBody::Shape::kStringToData:
        return EvalReferences<ZRStringRef, ZRDataRef>(ctxt, &ZRExecContext::EvalExprAsString, body.stringToData, out);
    // The reverse direction, as for base64encode: the operand is taken as data so that its bytes
    // reach the encoder, and the answer is text.
    case ZRFunctionBody::Shape::kDataToString:
        return EvalReferences<ZRDataRef, ZRStringRef>(ctxt, &ZRExecContext::EvalExprAsData, body.dataToString, out);
    // Bytes in and bytes out, as for compress and md5digest. No conversion to text takes place on
    // either side.
    case ZRFunctionBody::Shape::kDataToData:
        return EvalReferences<ZRDataRef, ZRDataRef>(ctxt, &ZRExecContext::EvalExprAsData, body.dataToData, out);
    // Scripts write points as text, so the result is not stored as a point but formatted as two
    // numbers with a comma. A globalloc result of x 10 and y 20 becomes "10,20".
    case ZRFunctionBody::Shape::kPointToPoint: {
        ZRPoint point, r;
        if (!ctxt.EvalExprAsPoint(m_operand, m_member.evalError, &point))
            return;
        body.pointToPoint(ctxt, point, r);
        ZRStringRef text;
        // The test stands before the formatting because r is meaningful only if the body
        // succeeded; no string has been created yet, so there is nothing to release.
        if (ctxt.HasError())
            return;
        // The casts give the variable arguments exactly the type that %d expects, whatever integer
        // type the coordinates have in ZRPoint.
        if (!ZRStringFormat(&text, "%d,%d", int32_t(r.x), int32_t(r.y))) {
            // A formatting failure is recorded with the foundation's pending error, not in the
            // context. It is cleared there and replaced by an error status, so the script stops
            // and no stale error is left for later code to find.
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRExecValueSetWithValueRef(out, text);
        return;
    }
    // A signed count or code taken from text, as for length: the text "abc" gives 3. Only the
    // operand needs a holder, since the result is a plain number.
    case ZRFunctionBody::Shape::kStringToInt: {
        ZRAutoRef<ZRStringRef> text;
        int32_t r = 0;
        if (!ctxt.EvalExprAsString(m_operand, m_member.evalError, text.Out()))
            return;
        body.stringToInt(ctxt, text.Get(), r);
        if (!ctxt.HasError())
            ZRExecValueSetInt(out, r);
        return;
    }
    // Kept apart from the signed case so that the result is stored as unsigned; nativechartonum
    // and codepointtonum are of this kind. Sending it through the signed setter would turn large
    // values negative.
    case ZRFunctionBody::Shape::kStringToUInt: {
        ZRAutoRef<ZRStringRef> text;
        uint32_t r = 0;
        if (!ctxt.EvalExprAsString(m_operand, m_member.evalError, text.Out()))
            return;
        body.stringToUInt(ctxt, text.Get(), r);
        if (!ctxt.HasError())
            ZRExecValueSetUInt(out, r);
        return;
    }
    // The mirror of the case above, used to make a character from its number. With numtocodepoint,
    // 65 gives "A". A number that does not convert to unsigned stops at the conversion and never
    // reaches the body.
    case ZRFunctionBody::Shape::kUIntToString: {
        uint32_t x;
        ZRAutoRef<ZRStringRef> r;
        if (!ctxt.EvalExprAsUInt(m_operand, m_member.evalError, &x))
            return;
        body.uintToString(ctxt, x, r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // Like the previous case, but the body chooses the type of the result, as numtochar does. The
    // result comes back through a pointer, so unlike the signed case it can sit in a holder.
    case ZRFunctionBody::Shape::kUIntToValue: {
        uint32_t x;
        ZRAutoRef<ZRValueRef> r;
        if (!ctxt.EvalExprAsUInt(m_operand, m_member.evalError, &x))
            return;
        body.uintToValue(ctxt, x, r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // The operand is passed on without being forced to text or number, so the body sees the type
    // the script supplied. Chartonum works this way, and it also chooses the type it returns.
    case ZRFunctionBody::Shape::kValueToValue: {
        ZRAutoRef<ZRValueRef> value, r;
        if (!ctxt.EvalExprAsValue(m_operand, m_member.evalError, value.Out()))
            return;
        body.valueToValue(ctxt, value.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // Takes a signed number and returns bytes, as for numtobyte. Range checks are not made here;
    // the body receives whatever integer the conversion yields and reports a refusal through the
    // context.
    case ZRFunctionBody::Shape::kIntToData: {
        int32_t x;
        ZRAutoRef<ZRDataRef> r;
        if (!ctxt.EvalExprAsInt(m_operand, m_member.evalError, &x))
            return;
        body.intToData(ctxt, x, r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    // A shape that has no case above evaluates to an error status and leaves out alone. Adding a
    // new signature to the table therefore means adding a case here as well.
    default:
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
}

// Carries out the common steps for a body whose operand and result are both references. Convert is
// a pointer to one of the context's EvalExprAs methods and fixes how the operand is read; its last
// parameter has to match Operand, so a mismatched pair does not compile. The template is defined
// after its use in Eval, which is allowed because the definition is in the same source file.
template <typename Operand, typename Result>
void ZROneOperandFunction::EvalReferences(ZRExecContext& ctxt,
                                          bool (ZRExecContext::*convert)(ZRExpression*, ZRScriptErrorCode, Operand*),
                                          void (*body)(ZRExecContext&, Operand, Result*), ZRExecValue& out)
{
    // Both holders exist before anything can fail, so every return releases what has been acquired
    // up to then.
    ZRAutoRef<Operand> operand;
    ZRAutoRef<Result> r;
    // The method is called through its pointer on this context, with the same operand and
    // evalError that the written-out cases use.
    if (!(ctxt.*convert)(m_operand, m_member.evalError, operand.Out()))
        return;
    // The operand is only lent to the body, whose result is written straight into the holder.
    body(ctxt, operand.Get(), r.Out());
    // As in the cases above, ownership passes to out only on success; otherwise r releases
    // whatever the body produced.
    if (!ctxt.HasError())
        ZRExecValueSetWithValueRef(out, r.Take());
}
