// The "encrypt" and "decrypt" statements (one class): a symmetric cipher with a key or a
// password, or RSA with a PEM key; the output goes to "it".
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;

// (encrypt | decrypt) data using rsa with (public | private) key k [and passphrase p]
// (encrypt | decrypt) data using cipher with (key | [password]) s [and salt t] [and iv v] [at n bit]
class ZRDecryptStatement : public ZRStatement {
public:
    explicit ZRDecryptStatement(bool decrypt) : m_decrypt(decrypt) {}
    ~ZRDecryptStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_cipher = nullptr;
    ZRExpression* m_data = nullptr;
    ZRExpression* m_secret = nullptr;
    ZRExpression* m_bits = nullptr;
    ZRExpression* m_salt = nullptr;
    ZRExpression* m_vector = nullptr;
    ZRExpression* m_key = nullptr;
    ZRExpression* m_passphrase = nullptr;
    bool m_password = true;
    bool m_rsa = false;
    bool m_privateKey = false;
    bool m_decrypt;
};
