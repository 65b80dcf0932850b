// The encrypt and decrypt statements: the words of both forms, then one body of the crypto
// library.
#include "syntax/crypto_statements.h"

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "library/crypto.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "system/crypto.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorBadSize = 468;
constexpr uint16_t kErrorNoBit = 462;
constexpr uint16_t kErrorNoUsing = 460;
constexpr uint16_t kErrorNoWith = 461;
constexpr uint16_t kErrorBadData = 463;
constexpr uint16_t kErrorBadCipher = 464;
constexpr uint16_t kErrorBadSecret = 465;
constexpr uint16_t kErrorBadSalt = 466;
constexpr uint16_t kErrorBadVector = 467;
constexpr uint16_t kErrorWord = 469;
// Run errors.
constexpr ZRScriptErrorCode kErrorOperand = 368;
constexpr ZRScriptErrorCode kErrorData = 471;

// Words of the encryption table.
constexpr uint32_t kWordBit = 0;
constexpr uint32_t kWordIv = 1;
constexpr uint32_t kWordKey = 2;
constexpr uint32_t kWordPassword = 3;
constexpr uint32_t kWordSalt = 4;
constexpr uint32_t kWordUsing = 5;
constexpr uint32_t kWordRsa = 9;
constexpr uint32_t kWordPublic = 10;
constexpr uint32_t kWordPrivate = 11;
constexpr uint32_t kWordPassphrase = 12;
// This code and the next two belong to other tables than the words above: "with" is looked up
// among the repeat forms, "and" and "at" among the factors. A code means something only with its
// table and token type, so the 3 of kPrepositionAt does not clash with the 3 of kWordPassword.
constexpr uint32_t kFormWith = 7;
constexpr uint32_t kOperatorAnd = 25;
constexpr uint32_t kPrepositionAt = 3;

// Callers try one word after another at the same point, so they count on a miss leaving the point
// unmoved.
bool Word(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableEncryption, kZRTokenTypeOption, code);
}

bool And(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeBinaryOperator, kOperatorAnd);
}

// A clause that was not written counts as success and leaves null in out. False means only that a
// written expression failed to evaluate.
bool EvalOptionalString(ZRExecContext& ctxt, ZRExpression* expression, ZRScriptErrorCode code, ZRStringRef* out)
{
    *out = nullptr;
    return expression == nullptr || ctxt.EvalExprAsString(expression, code, out);
}

}  // namespace

// Each form fills only some of the operands, and a failed parse leaves the ones already read in
// place, so the unused pointers have to be null here.
ZRDecryptStatement::~ZRDecryptStatement()
{
    delete m_cipher;
    delete m_data;
    delete m_secret;
    delete m_bits;
    delete m_salt;
    delete m_vector;
    delete m_key;
    delete m_passphrase;
}

ZRParseStatus ZRDecryptStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_data) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorBadData);
    if (!Word(sp, kWordUsing))
        return ZRScriptPointThrowParseError(sp, kErrorNoUsing);
    // Tested before the cipher expression is parsed, so that this word selects the other form and
    // is not taken for a cipher name.
    if (Word(sp, kWordRsa)) {
        m_rsa = true;
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith))
            return ZRScriptPointThrowParseError(sp, kErrorNoWith);
        if (Word(sp, kWordPrivate))
            m_privateKey = true;
        else if (!Word(sp, kWordPublic))
            return ZRScriptPointThrowParseError(sp, kErrorWord);
        if (!Word(sp, kWordKey))
            return ZRScriptPointThrowParseError(sp, kErrorWord);
        // Read as a single factor; a full expression would take the "and" before the passphrase as
        // its own operator.
        if (sp.ParseExpression(true, false, &m_key) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorBadSecret);
        if (And(sp)) {
            if (!Word(sp, kWordPassphrase))
                return ZRScriptPointThrowParseError(sp, kErrorWord);
            if (sp.ParseExpression(true, false, &m_passphrase) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorBadSecret);
        }
        return kZRParseNormal;
    }
    if (sp.ParseExpression(false, true, &m_cipher) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorBadCipher);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith))
        return ZRScriptPointThrowParseError(sp, kErrorNoWith);
    // Without either word m_password keeps its initial value, just as it does when "password" is
    // written. Only "key" changes it.
    if (Word(sp, kWordKey))
        m_password = false;
    else
        Word(sp, kWordPassword);
    if (sp.ParseExpression(true, false, &m_secret) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorBadSecret);
    // sawAnd says whether an "and" has been read that still needs its clause. In "with password p
    // and salt s and iv v" the first one is used up by the salt and the second leads to the
    // vector. In "with key k and iv v" the salt test misses and the same "and" carries over to the
    // vector. The salt therefore has to come before the vector.
    bool sawAnd = And(sp);
    if (sawAnd && Word(sp, kWordSalt)) {
        // A salt is accepted only with a password; after "key" it is a parse error.
        if (!m_password)
            return ZRScriptPointThrowParseError(sp, kErrorWord);
        if (sp.ParseExpression(true, false, &m_salt) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorBadSalt);
        sawAnd = And(sp);
    }
    if (sawAnd) {
        if (!Word(sp, kWordIv))
            return ZRScriptPointThrowParseError(sp, kErrorWord);
        if (sp.ParseExpression(true, false, &m_vector) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorBadVector);
    }
    // The size clause stands apart from the "and" chain and must end in its unit, as in "at 128
    // bit".
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt)) {
        if (sp.ParseExpression(true, false, &m_bits) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorBadSize);
        if (!Word(sp, kWordBit))
            return ZRScriptPointThrowParseError(sp, kErrorNoBit);
    }
    return kZRParseNormal;
}

void ZRDecryptStatement::Exec(ZRExecContext& ctxt)
{
    // Cleared before any operand is evaluated, so the early returns below do not leave an earlier
    // command's result behind.
    ZRExecContextClearResult(&ctxt);
    if (m_rsa) {
        ZRAutoRef<ZRStringRef> key, passphrase, data;
        if (!ctxt.EvalExprAsString(m_key, kErrorOperand, key.Out()) ||
            !EvalOptionalString(ctxt, m_passphrase, kErrorOperand, passphrase.Out()) ||
            !ctxt.EvalExprAsString(m_data, kErrorOperand, data.Out()))
            return;
        // The library's flag is the reverse of the member: it is true when the statement named the
        // public key.
        ZRCryptoExecRSA(ctxt, m_decrypt, data.Get(), !m_privateKey, key.Get(), passphrase.Get());
        return;
    }
    ZRAutoRef<ZRNameRef> cipher;
    ZRAutoRef<ZRStringRef> secret, salt, vector, data;
    // Stays 0 when no size was written, and that 0 goes through the size check below too, so the
    // check has to accept it.
    uint32_t bits = 0;
    if (!ctxt.EvalExprAsName(m_cipher, kErrorOperand, cipher.Out()) ||
        !ctxt.EvalExprAsString(m_secret, kErrorOperand, secret.Out()) ||
        (m_bits != nullptr && !ctxt.EvalExprAsUInt(m_bits, kErrorOperand, &bits)))
        return;
    // A size the ciphers cannot take is the script's mistake, not a cipher failure for the result.
    if (!ZRCryptoIsKeySizeAllowed(bits)) {
        ctxt.ThrowError(kErrorOperand);
        return;
    }
    // The data comes last, after the size check, so a bad size is reported before the data
    // expression is evaluated. Its failure has a code of its own here, 471, while the other form
    // reports 368 for each operand.
    if (!EvalOptionalString(ctxt, m_salt, kErrorOperand, salt.Out()) ||
        !EvalOptionalString(ctxt, m_vector, kErrorOperand, vector.Out()) ||
        !ctxt.EvalExprAsString(m_data, kErrorData, data.Out()))
        return;
    ZRCryptoExecCipher(ctxt, m_decrypt, data.Get(), cipher.Get(), secret.Get(), m_password, salt.Get(), vector.Get(),
                       bits);
}
