// Video clips: movie files stored whole in a stack (tag 21). The engine never decodes one; playing
// it writes it to a temporary file that a temporary player plays.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object.h"

struct ZRIOHandle;

// Object flags of a video clip: the frame rate is set; the scale is set; dontRefresh.
constexpr uint32_t kZRVideoClipFlagFrameRate = 0x4000;
constexpr uint32_t kZRVideoClipFlagScale = 0x8000;
constexpr uint32_t kZRVideoClipFlagDontRefresh = 0x10000;

class ZRVideoClip : public ZRObject {
public:
    ZRVideoClip() = default;
    ZRVideoClip(const ZRVideoClip& source);

    ZRObjectType GetType() const override { return kZRObjectTypeVideoClip; }
    const char* GetTypeName() const override { return "videoclip"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    const ZRPropertyTable* GetPropertyTable() const override;
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;
    bool Delete(bool enforceCantDelete) override;
    void Paste() override;

    // Names the clip after the path's last part and reads the whole file.
    bool Import(ZRStringRef path, ZRIOHandle* file);
    // Writes the movie to a new temporary file, whose path goes to *path; a partial file is
    // deleted. False without a movie or when the file cannot be written.
    bool WriteTempFile(ZRStringRef* path);

    const std::vector<uint8_t>& GetMovie() const { return m_movie; }
    void SetMovie(const uint8_t* bytes, size_t count) { m_movie.assign(bytes, bytes + count); }
    double GetScale() const { return m_scale; }
    void SetScale(double scale);
    // Null when no frame rate is set.
    const uint16_t* GetFrameRate() const { return GetFlag(kZRVideoClipFlagFrameRate) ? &m_frameRate : nullptr; }
    void SetFrameRate(const uint16_t* rate);

private:
    double m_scale = 1.0;
    uint16_t m_frameRate = 0;
    std::vector<uint8_t> m_movie;
};
