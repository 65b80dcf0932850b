// Script errors are numbered codes without texts. Each failing operation names its own code; the
// codes of the execution core's own operations are named here, the others are numbers given by
// the operations that raise them.
#pragma once
#include <cstdint>

using ZRScriptErrorCode = uint16_t;

// Running a text as statements ("do").
constexpr ZRScriptErrorCode kZRScriptErrorDoAbort = 160;        // the abort key was pressed
constexpr ZRScriptErrorCode kZRScriptErrorDoParse = 161;        // a statement did not parse
constexpr ZRScriptErrorCode kZRScriptErrorDoExecute = 162;      // a statement failed
constexpr ZRScriptErrorCode kZRScriptErrorDoSkipLine = 165;     // the rest of a line could not be skipped
constexpr ZRScriptErrorCode kZRScriptErrorDoNotAWord = 166;     // a line does not begin with a word
constexpr ZRScriptErrorCode kZRScriptErrorDoNotACommand = 167;  // a line begins with a non-command keyword
// Actual parameters and array keys.
constexpr ZRScriptErrorCode kZRScriptErrorParameterParse = 265;
constexpr ZRScriptErrorCode kZRScriptErrorParameterEval = 380;
constexpr ZRScriptErrorCode kZRScriptErrorKeyExpected = 442;      // no key after "[", or 255 keys already
constexpr ZRScriptErrorCode kZRScriptErrorKeyUnterminated = 443;  // no "]" after a key
constexpr ZRScriptErrorCode kZRScriptErrorKeyInvalid = 620;       // a key value that is no name
// Reading and writing properties: no row, or no getter (348) or setter (361), and the custom
// value types' texts.
constexpr ZRScriptErrorCode kZRScriptErrorPropertyTextStyle = 346;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyCannotGet = 348;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyLayer = 349;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyBooleanOrShadow = 352;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyCannotSet = 361;
// Storing properties.
constexpr ZRScriptErrorCode kZRScriptErrorPropertyNumberRange = 453;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyList = 849;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyPoint = 853;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyRectangle = 854;
constexpr ZRScriptErrorCode kZRScriptErrorPropertyEnum = 855;
// Secure mode: the kind of access that is not permitted.
constexpr ZRScriptErrorCode kZRScriptErrorNoDiskAccess = 679;
constexpr ZRScriptErrorCode kZRScriptErrorNoNetworkAccess = 680;
constexpr ZRScriptErrorCode kZRScriptErrorNoProcessAccess = 681;
constexpr ZRScriptErrorCode kZRScriptErrorNoPrinting = 684;
constexpr ZRScriptErrorCode kZRScriptErrorNoPrivacyAccess = 685;
constexpr ZRScriptErrorCode kZRScriptErrorNoAppleScript = 696;
constexpr ZRScriptErrorCode kZRScriptErrorNoDoAlternate = 697;
// Evaluating a text as an expression ("value").
constexpr ZRScriptErrorCode kZRScriptErrorValueEval = 831;
