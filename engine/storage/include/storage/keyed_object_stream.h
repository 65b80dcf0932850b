// The object streams of extended-data blocks in stack files: each takes the stack key in force
// when it is made and passes the block's bytes through the key's transform, by their position in
// the block. Without a key they are the plain object streams. The record writer and reader use
// these for every object, so a protected stack's extended data never reaches the file as it is.
#pragma once
#include <cstdint>

#include "storage/object_stream.h"

class ZRDecryptingObjectInputStream : public ZRObjectInputStream {
public:
    ZRDecryptingObjectInputStream(ZRIOHandle* handle, uint32_t length, bool unicode);
    // Clears the buffer before it is freed.
    ~ZRDecryptingObjectInputStream() override;

protected:
    ZRIOStatus Fill() override;

private:
    ZRDataRef m_key;
    uint64_t m_offset = 0;
};

class ZREncryptingObjectOutputStream : public ZRObjectOutputStream {
public:
    explicit ZREncryptingObjectOutputStream(ZRIOHandle* handle);
    ~ZREncryptingObjectOutputStream() override;

    ZRIOStatus Flush(bool final) override;

private:
    ZRDataRef m_key;
    uint64_t m_position = 0;
};
