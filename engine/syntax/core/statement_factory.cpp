// The statement factory: one switch over the command codes in catalogue order. A command whose
// class is built by a later issue is, until then, a ZRUnbuiltStatement; that issue swaps in its
// class on its own line.
#include "syntax/statement_factory.h"

#include "objects/stack.h"

#include "syntax/arithmetic_statements.h"
#include "syntax/array_statements.h"
#include "syntax/card_statements.h"
#include "syntax/clear_statement.h"
#include "syntax/clipboard_statements.h"
#include "syntax/control_structures.h"
#include "syntax/convert_statement.h"
#include "syntax/create_statement.h"
#include "syntax/crypto_statements.h"
#include "syntax/data_statements.h"
#include "syntax/dialog_statements.h"
#include "syntax/input_statements.h"
#include "syntax/internal_statement.h"
#include "syntax/library_statements.h"
#include "syntax/display_statements.h"
#include "syntax/edit_resolve_statements.h"
#include "syntax/image_statements.h"
#include "syntax/import_export_statements.h"
#include "syntax/message_statements.h"
#include "syntax/play_statement.h"
#include "syntax/print_statement.h"
#include "syntax/object_statements.h"
#include "syntax/save_statement.h"
#include "syntax/script_control_statements.h"
#include "syntax/set_statement.h"
#include "syntax/socket_statements.h"
#include "syntax/stream_statements.h"
#include "syntax/subwindow_statement.h"
#include "syntax/text_statements.h"
#include "syntax/try_statements.h"
#include "syntax/url_statements.h"
#include "syntax/visual_statement.h"

namespace {

template <typename T, typename... Arguments>
ZRStatement* New(Arguments... arguments)
{
    return new (std::nothrow) T(arguments...);
}

}  // namespace

ZRStatement* ZRStatementCreateWithCode(int16_t code)
{
    switch (code) {
    case 3:
        return New<ZRAnswerStatement>();
    case 4:
        return New<ZRAskStatement>();
    case 11:
        return New<ZRChooseStatement>();
    case 18:
        return New<ZRConvertStatement>();
    case 19:
        return New<ZRCopyStatement>();
    case 20:
        return New<ZRCreateStatement>();
    case 21:
        return New<ZRCropStatement>();
    case 22:
        return New<ZRCutStatement>();
    case 28:
        return New<ZRDisableStatement>(kZRPropertyDisabled, true);
    case 34:
        return New<ZRSubwindowStatement>(kZRStackModeDrawer);
    case 36:
        return New<ZREditStatement>();
    case 37:
        return New<ZRDisableStatement>(kZRPropertyDisabled, false);
    case 40:
        return New<ZRExportStatement>();
    case 41:
        return New<ZRFilterStatement>();
    case 42:
        return New<ZRFindStatement>();
    case 43:
        return New<ZRFlipStatement>();
    case 47:
        return New<ZRGoStatement>();
    case 49:
        return New<ZRGroupStatement>();
    case 51:
        return New<ZRDisableStatement>(kZRPropertyHighlight, true);
    case 53:
        return New<ZRImportStatement>();
    case 59:
        return New<ZRLaunchStatement>();
    case 65:
        return New<ZRMarkStatement>(true);
    case 66:
        return New<ZRSubwindowStatement>(kZRStackModeModal);
    case 67:
        return New<ZRSubwindowStatement>(kZRStackModeModeless);
    case 72:
        return New<ZRSubwindowStatement>(kZRStackModeOption);
    case 73:
        return New<ZRSubwindowStatement>(kZRStackModePalette);
    case 75:
        return New<ZRPasteStatement>();
    case 76:
        return New<ZRPlaceStatement>();
    case 77:
        return New<ZRPlayStatement>();
    case 79:
        return New<ZRSubwindowStatement>(kZRStackModePopup);
    case 81:  // ZRPlayStatement; only its image forms are built
        return New<ZRPrepareImageStatement>();
    case 82:
        return New<ZRPrintStatement>();
    case 83:
        return New<ZRSubwindowStatement>(kZRStackModePulldown);
    case 88:  // ZRRecordStatement
        return New<ZRUnbuiltStatement>(code);
    case 89:
        return New<ZRRedoStatement>();
    case 90:
        return New<ZRRelayerStatement>();
    case 95:
        return New<ZRReplaceStatement>();
    case 99:
        return New<ZRResetStatement>();
    case 100:
        return New<ZRResolveStatement>();
    case 104:
        return New<ZRRotateStatement>();
    case kZRStatementCodeHandlerWord:
        return New<ZRCommandStatement>();
    case 109:
        return New<ZRSelectStatement>();
    case 112:
        return New<ZRSubwindowStatement>(kZRStackModeSheet);
    case 114:
        return New<ZRSortStatement>();
    case 122:
        return New<ZRSubwindowStatement>(kZRStackModeToplevelEditable);
    case 127:
        return New<ZRUndoStatement>();
    case 128:
        return New<ZRUngroupStatement>();
    case 129:
        return New<ZRDisableStatement>(kZRPropertyHighlight, false);
    case 133:
        return New<ZRMarkStatement>(false);
    case 136:
        return New<ZRWriteStatement>();
    case 62:
        return New<ZRLoadStatement>();
    case 80:
        return New<ZRPostStatement>();
    case 131:
        return New<ZRUnloadStatement>();
    case 1:
        return New<ZRAcceptStatement>();
    case 24:
        return New<ZRDecryptStatement>(true);
    case 38:
        return New<ZRDecryptStatement>(false);
    case 107:
        return New<ZRSecureStatement>();
    case 14:
        return New<ZRCloseStatement>();
    case 58:
        return New<ZRKillStatement>();
    case 71:
        return New<ZROpenStatement>();
    case 87:
        return New<ZRReadStatement>();
    case 93:
        return New<ZRRenameStatement>();
    case 108:
        return New<ZRSeekStatement>();
    case 2:
        return New<ZRAddStatement>();
    case 15:
        return New<ZRCombineStatement>(true);
    case 27:
        return New<ZRDifferenceStatement>(ZRSetOperation::kDifference);
    case 30:
        return New<ZRDivideStatement>();
    case 57:
        return New<ZRDifferenceStatement>(ZRSetOperation::kIntersect);
    case 69:
        return New<ZRMultiplyStatement>();
    case 115:
        return New<ZRCombineStatement>(false);
    case 118:
        return New<ZRSubtractStatement>();
    case 119:
        return New<ZRDifferenceStatement>(ZRSetOperation::kSymmetricDifference);
    case 130:
        return New<ZRDifferenceStatement>(ZRSetOperation::kUnion);
    case 9:
        return New<ZRCallStatement>(false);
    case 29:
        return New<ZRDispatchStatement>();
    case 10:
        return New<ZRCancelStatement>();
    case 6:
        return New<ZRBeepStatement>();
    case 12:
        return New<ZRClickStatement>();
    case 32:
        return New<ZRDoMenuStatement>();
    case 33:
        return New<ZRDragStatement>();
    case 44:
        return New<ZRFocusStatement>();
    case 48:
        return New<ZRGrabStatement>();
    case 96:
        return New<ZRReplyStatement>();
    case 97:
        return New<ZRRequestStatement>();
    case 125:
        return New<ZRTypeStatement>();
    case 68:
        return New<ZRMoveStatement>();
    case 8:
        return New<ZRBreakpointStatement>();
    case 64:
        return New<ZRLogStatement>();
    case 55:
        return New<ZRInsertStatement>();
    case 60:
        return New<ZRLibraryStatement>(true);
    case 116:
        return New<ZRLibraryStatement>(false);
    case 117:
        return New<ZRReleaseStatement>();
    case 92:
        return New<ZRRemoveStatement>();
    case 50:
        return New<ZRHideStatement>();
    case 113:
        return New<ZRShowStatement>();
    case 63:
        return New<ZRLockStatement>();
    case 78:
        return New<ZRPopStatement>();
    case 84:
        return New<ZRPushStatement>();
    case 105:
        return New<ZRSaveStatement>();
    case 16:
        return New<ZRCompactStatement>();
    case 13:
        return New<ZRCloneStatement>();
    case 56:
        return New<ZRInternalStatement>();
    case 102:
        return New<ZRRevertStatement>();
    case 25:
    case 126:
        return New<ZRDefineStatement>();
    case 132:
        return New<ZRUnlockStatement>();
    case 134:
        return New<ZRVisualStatement>();
    case 45:
        return New<ZRGetStatement>();
    case 110:
        return New<ZRCallStatement>(true);
    case 5:
        return New<ZRAssertStatement>();
    case 23:
        return New<ZRDebugDoStatement>(true);
    case 31:
        return New<ZRDebugDoStatement>(false);
    case 54:
        return New<ZRIncludeStatement>(false);
    case 85:
        return New<ZRPutStatement>();
    case 86:
        return New<ZRQuitStatement>();
    case 98:
        return New<ZRIncludeStatement>(true);
    case 101:
        return New<ZRReturnStatement>();
    case 111:
        return New<ZRSetStatement>();
    case 135:
        return New<ZRWaitStatement>();
    case 7:
        return New<ZRBreakStatement>();
    case 39:
        return New<ZRExitStatement>();
    case 52:
        return New<ZRIfStatement>();
    case 70:
        return New<ZRNextStatement>();
    case 74:
        return New<ZRPassStatement>();
    case 94:
        return New<ZRRepeatStatement>();
    case 120:
        return New<ZRSwitchStatement>();
    case 17:
        return New<ZRConstantStatement>(true);
    case 26:
        return New<ZRClearStatement>();
    case 46:
        return New<ZRGlobalStatement>();
    case 61:
        return New<ZRConstantStatement>(false);
    case 121:
        return New<ZRThrowStatement>();
    case 124:
        return New<ZRTryStatement>();
    default:
        return New<ZRStatement>();
    }
}

ZRParseStatus ZRCommandStatement::Parse(ZRScriptPoint&)
{
    return kZRParseError;
}

ZRParseStatus ZRUnbuiltStatement::Parse(ZRScriptPoint&)
{
    return kZRParseError;
}
