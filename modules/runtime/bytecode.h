// Decoding one instruction of a handler's bytecode: a byte with the opcode (low four bits) and the
// operand count (high four bits, 15 meaning a second byte adds 15), then unsigned LEB128 operands of
// at most 32 bits. The linker checks every instruction with this decoder; the interpreter decodes
// with it again, so both agree on what an instruction is.
#pragma once
#include <cstdint>

#include "script_private.h"

struct ZRScriptInstruction {
    uint8_t opcode;
    uint32_t count;
    uint32_t next;  // offset of the following instruction
    uint32_t operands[kZRScriptMaxOperands];
};

// Decodes the instruction at offset, reading nothing at or past end. False when it does not fit
// before end, an operand does not fit 32 bits, or it has more operands than the slots hold.
inline bool ZRScriptDecodeInstruction(const uint8_t* code, uint32_t offset, uint32_t end, ZRScriptInstruction* out)
{
    if (offset >= end)
        return false;
    uint8_t first = code[offset++];
    out->opcode = first & 0x0F;
    uint32_t count = first >> 4;
    if (count == 15) {
        if (offset >= end)
            return false;
        count += code[offset++];
    }
    if (count > kZRScriptMaxOperands)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        for (uint32_t shift = 0;; shift += 7) {
            if (offset >= end || shift > 28)
                return false;
            uint8_t byte = code[offset++];
            if (shift == 28 && (byte & 0x70) != 0)
                return false;
            value |= uint32_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        out->operands[i] = value;
    }
    out->count = count;
    out->next = offset;
    return true;
}

// The signed displacement of a jump operand: 2n is +n, 2n+1 is -n.
inline int64_t ZRScriptJumpDisplacement(uint32_t operand)
{
    return (operand & 1) != 0 ? -int64_t(operand >> 1) : int64_t(operand >> 1);
}
