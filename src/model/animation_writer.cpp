/*
 * Turns scripts held in memory into the "\Animation\Script" folders that ReadAnimationScripts
 * reads back. Each map gets its two names and a channel, whose key count comes from `times`.
 * `type` decides what else goes into Frames: `values` for bit 0x01, `rotations` for bit 0x04.
 */
#include "model/animation_writer.h"

#include "model/animations.h"

namespace corvane::model {

void AddAnimationScripts(utf::TreeWriter& tree, const std::vector<ScriptOut>& scripts)
{
    if (scripts.empty())
        return;
    const int script = tree.Folder(tree.Folder(utf::TreeWriter::kRoot, "Animation"), "Script");
    for (const ScriptOut& s : scripts) {
        const int folder = tree.Folder(script, s.name);
        for (size_t m = 0; m < s.maps.size(); ++m) {
            const JointMapOut& map = s.maps[m];
            const int node = tree.Folder(folder, "Joint map " + std::to_string(m));
            tree.Text(node, "Parent name", map.parent);
            tree.Text(node, "Child name", map.child);
            const int channel = tree.Folder(node, "Channel");
            ByteBuffer header;
            AppendLE32(header, static_cast<uint32_t>(map.times.size()));
            AppendLEFloat(header, -1.0f); // each key with its own time
            AppendLE32(header, map.type);
            tree.Data(channel, "Header", header);
            ByteBuffer frames;
            // Keys are interleaved as time, value, quaternion, the order ReadChannel expects. Type
            // 0x01 takes 8 bytes a key, so three keys fill 24; type 0x04 takes 20. The array in
            // use needs one entry per time.
            for (size_t k = 0; k < map.times.size(); ++k) {
                AppendLEFloat(frames, map.times[k]);
                if ((map.type & channel_bits::kAngle) && k < map.values.size())
                    AppendLEFloat(frames, map.values[k]);
                if ((map.type & channel_bits::kQuaternion) && k < map.rotations.size())
                    for (const float f : map.rotations[k])
                        AppendLEFloat(frames, f);
            }
            tree.Data(channel, "Frames", frames);
        }
    }
}

} // namespace corvane::model
