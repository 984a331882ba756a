/*
 * Checks how joint animations are read: small animated models are built in memory, loaded as
 * files, and their channels compared with the numbers put in. Load runs the chain: bytes become a
 * file, the file gives the part tree, and the scripts are resolved against that tree, since a map
 * names its joint by parent and child part. A map that cannot be followed is dropped and its
 * reason listed, while its neighbours stay. One test decodes a channel straight from header and
 * frame bytes, and the last runs the same chain on real models.
 */
#include "model/animations.h"
#include "support/animated_model.h"
#include "support/load.h"
#include "support/real_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::model {
namespace {

using test::FixtureMap;
using test::FixtureScript;
using test::JointMap;

// The three belong together: a map's part is an index into compound.parts, so the scripts mean
// little without the compound they were read with.
struct Loaded {
    TUTFFile file;
    Compound compound;
    AnimationScripts scripts;
};

// Returns its result through out because ASSERT_TRUE needs a function returning void. A failed
// assertion leaves only this function, so callers check the number of scripts, or use at(0),
// before they index.
void Load(const std::vector<FixtureScript>& scripts, Loaded& out)
{
    ASSERT_TRUE(test::LoadBytes(out.file, test::BuildAnimatedModel(scripts)));
    out.compound = ReadCompound(out.file);
    out.scripts = ReadAnimationScripts(out.file, out.compound);
}

TEST(AnimationScripts, ReadsEveryChannelKindOnItsJoint)
{
    // The numbers given to JointMap are key count, key interval and type bits, then the raw frame
    // floats. With interval -1 a key begins with its own time: the first case splits into (0, 0)
    // and (0.5, 2.0071). With interval 0.25 no time is stored and key k lies at k * 0.25, so three
    // values get the times 0, 0.25 and 0.5. The type bits set the rest of a key: 0x01 one value,
    // 0x04 a quaternion, 0x06 a position and then a quaternion.
    struct Case {
        const char* what;
        FixtureMap map;
        ConstructKind joint;
        std::vector<float> times;
        AnimationKey last;
    } cases[] = {
        {"Rev, timed angles",
         JointMap("Door", 2, -1.0f, 0x01, {0.0f, 0.0f, 0.5f, 2.0071f}),
         ConstructKind::Rev,
         {0.0f, 0.5f},
         {0.5f, 2.0071f}},
        {"Pris, keys at an interval",
         JointMap("Slide", 3, 0.25f, 0x01, {0.0f, 1.0f, 43.69f}),
         ConstructKind::Pris,
         {0.0f, 0.25f, 0.5f},
         {0.5f, 43.69f}},
        {"Sphere, quaternions w x y z",
         JointMap("Ball", 2, -1.0f, 0x04, {0, 1, 0, 0, 0, 1, 0.7071f, 0, 0.7071f, 0}),
         ConstructKind::Sphere,
         {0.0f, 1.0f},
         {1.0f, 0.0f, {}, {0.7071f, 0, 0.7071f, 0}}},
        {"Loose, position and quaternion",
         JointMap("Free", 1, 0.5f, 0x06, {1, 2, 3, 0, 0, 0, 1}),
         ConstructKind::Loose,
         {0.0f},
         {0.0f, 0.0f, {1, 2, 3}, {0, 0, 0, 1}}},
        {"implied parts store nothing",
         JointMap("Free", 2, -1.0f, 0x12 | 0x20, {0.0f, 4, 5, 6, 2.0f, 7, 8, 9}),
         ConstructKind::Loose,
         {0.0f, 2.0f},
         {2.0f, 0.0f, {7, 8, 9}, {1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        Load({{"Sc_test", {c.map}}}, l);
        // The streamed message is evaluated only when the check fails, which is just when front()
        // has an element to return.
        EXPECT_TRUE(l.scripts.skipped.empty()) << l.scripts.skipped.front();
        ASSERT_EQ(l.scripts.scripts.size(), 1u);
        ASSERT_EQ(l.scripts.scripts[0].maps.size(), 1u);
        const AnimationMap& m = l.scripts.scripts[0].maps[0];
        EXPECT_EQ(m.joint, c.joint);
        EXPECT_EQ(l.compound.parts[static_cast<size_t>(m.part)].objectName, *c.map.child);
        ASSERT_EQ(m.channel.KeyCount(), c.times.size());
        for (size_t k = 0; k < c.times.size(); ++k)
            EXPECT_FLOAT_EQ(m.channel.Key(k).time, c.times[k]);
        // For the implied case, type 0x32 stores a time and a position, 4 floats a key, so 8
        // floats make two keys. The last is time 2 at 7 8 9, and its rotation comes back as the
        // identity 1 0 0 0.
        const AnimationKey last = m.channel.Key(m.channel.KeyCount() - 1);
        EXPECT_FLOAT_EQ(last.value, c.last.value);
        EXPECT_EQ(last.position, c.last.position);
        EXPECT_EQ(last.rotation, c.last.rotation);
        // A script ends at its last key's time, not one interval later: the Loose case has one key
        // at interval 0.5 and lasts 0.
        EXPECT_FLOAT_EQ(l.scripts.scripts[0].Duration(), c.times.back());
    }
}

TEST(AnimationScripts, QuantisedRotationImpliesItsW)
{
    // 3 x int16 packed into float slots: x = 0, y = 0.6, z = 0 -> w = 0.8.
    AnimationChannel channel;
    // The header is key count, interval and type. Interval 1 means no stored time, so the frames
    // are just three 16-bit numbers, 6 bytes.
    test::Bytes header, frames;
    test::PutU32(header, 1);
    test::PutF32(header, 1.0f);
    test::PutU32(header, 0x40);
    test::PutU16(frames, 0);
    // Full scale is 32767: 0.6 * 32767 + 0.5 = 19660.7 is cut to 19660, which is about 0.59999
    // again. The checks below therefore allow 1e-4.
    test::PutU16(frames, static_cast<uint16_t>(0.6 * 32767 + 0.5));
    test::PutU16(frames, 0);
    // ReadChannel reports a failure as text, so an empty string means success.
    ASSERT_EQ(ReadChannel(header, frames, channel), "");
    // Stored as x y z but kept as w x y z: w = sqrt(1 - 0.36) = 0.8 lands at index 0 and y at
    // index 2.
    EXPECT_NEAR(channel.Key(0).rotation[0], 0.8f, 1e-4f);
    EXPECT_NEAR(channel.Key(0).rotation[2], 0.6f, 1e-4f);
}

TEST(AnimationScripts, ObjectMapMovesTheRootAndMapNumbersMeanNothing)
{
    // Two keys of 8 floats: time, position, quaternion. The second is time 1, position 0 0 5,
    // rotation 1 0 0 0.
    FixtureMap object = JointMap("", 2, -1.0f, 0x06, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5, 1, 0, 0, 0});
    // Without a child the map moves part 0, the root. It is the script's only map, yet its folder
    // says 17, so the number cannot serve as an index.
    object.child.reset();
    object.folder = "object MAP 17";
    Loaded l;
    Load({{"Sc_move", {object}}}, l);
    ASSERT_EQ(l.scripts.scripts.at(0).maps.size(), 1u);
    const AnimationMap& m = l.scripts.scripts[0].maps[0];
    EXPECT_TRUE(m.objectMap);
    EXPECT_EQ(m.part, 0);
    EXPECT_EQ(m.channel.Key(1).position, (std::array<float, 3>{0, 0, 5}));
}

TEST(AnimationScripts, SkipsMapsThatCannotBeFollowedAndNamesThem)
{
    // The cases fail at different steps: finding the part, finding a joint between that parent and
    // child, then decoding the keys and matching them to the joint. In the short one, 3 keys of a
    // time and a value need 3 * 8 = 24 bytes, but 5 floats give 20.
    struct Case {
        const char* what;
        FixtureMap map;
        const char* reason;
    } cases[] = {
        {"trailing TAB", JointMap("Door\t", 1, 1.0f, 1, {0.5f}), "is no part of the model"},
        {"no such part", JointMap("Hatch", 1, 1.0f, 1, {0.5f}), "is no part of the model"},
        {"Fix joint", JointMap("Still", 1, 1.0f, 1, {0.5f}), "does not move (Fix)"},
        {"joint on another parent",
         [] {
             FixtureMap m = JointMap("Door", 1, 1.0f, 1, {0.5f});
             m.parent = "Slide";
             return m;
         }(),
         "no joint in Cmpnd\\Cons"},
        {"frames too short", JointMap("Door", 3, -1.0f, 1, {0, 0, 1, 1, 2}), "declares 3 keys of 8 bytes (24)"},
        {"unknown type bit", JointMap("Door", 1, 1.0f, 0x08, {0.5f}), "type 0x8 is not one"},
        {"no keys", JointMap("Door", 0, 1.0f, 1, {}), "has no keys"},
        {"times go back", JointMap("Door", 2, -1.0f, 1, {1, 0, 0.5f, 1}), "do not increase"},
        {"a Rev given quaternions", JointMap("Door", 1, 1.0f, 4, {1, 0, 0, 0}), "nothing a Rev joint takes"},
        {"a Sphere given angles", JointMap("Ball", 1, 1.0f, 1, {1}), "nothing a Sphere joint takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid map beside the bad one shows that a skip drops one map and not the script. Its
        // own folder name tells the two apart in the checks below.
        FixtureMap good = JointMap("Slide", 1, 1.0f, 1, {2.0f});
        good.folder = "Joint map 1";
        Loaded l;
        Load({{"Sc_open", {c.map, good}}}, l);
        ASSERT_EQ(l.scripts.skipped.size(), 1u);
        EXPECT_NE(l.scripts.skipped[0].find("script 'Sc_open', Joint map 0: skipped"), std::string::npos)
            << l.scripts.skipped[0];
        EXPECT_NE(l.scripts.skipped[0].find(c.reason), std::string::npos) << l.scripts.skipped[0];
        ASSERT_EQ(l.scripts.scripts.at(0).maps.size(), 1u); // the good map stays
        EXPECT_EQ(l.scripts.scripts[0].maps[0].folder, "Joint map 1");
    }
}

// Keys cost about what they take in the file: only the fields a channel's
// type holds are kept, times only where the file stores them.
TEST(AnimationScripts, KeysKeepOnlyTheFieldsTheirTypeHolds)
{
    // An interval gives a duration of (keys - 1) * interval, so 3 keys at 0.5 last 1.0 with no
    // times kept. A single key with a stored time lasts until that time, here 0.25.
    const struct {
        FixtureMap map;
        size_t times, values, positions, rotations;
        float duration;
    } cases[] = {
        {JointMap("Door", 3, 0.5f, 0x01, {0, 1, 2}), 0, 3, 0, 0, 1.0f},
        {JointMap("Door", 2, -1.0f, 0x01, {0, 0, 1.5f, 1}), 2, 2, 0, 0, 1.5f},
        {JointMap("Free", 2, 1.0f, 0x02, {0, 0, 0, 1, 1, 1}), 0, 0, 2, 0, 1.0f},
        {JointMap("Ball", 1, -1.0f, 0x04, {0.25f, 1, 0, 0, 0}), 1, 0, 0, 1, 0.25f},
    };
    for (const auto& c : cases) {
        Loaded l;
        Load({{"Sc", {c.map}}}, l);
        // A missing map need not have left a skip message, so the list is tested before its first
        // element is printed.
        ASSERT_EQ(l.scripts.scripts.at(0).maps.size(), 1u) << (l.scripts.skipped.empty() ? "" : l.scripts.skipped[0]);
        const AnimationChannel& channel = l.scripts.scripts[0].maps[0].channel;
        EXPECT_EQ(channel.times.size(), c.times);
        EXPECT_EQ(channel.values.size(), c.values);
        EXPECT_EQ(channel.positions.size(), c.positions);
        EXPECT_EQ(channel.rotations.size(), c.rotations);
        EXPECT_EQ(channel.KeyCount(), c.map.keyCount);
        EXPECT_FLOAT_EQ(channel.Duration(), c.duration);
    }
}

TEST(AnimationScripts, NamesCompareWithoutLetterCase)
{
    FixtureMap m = JointMap("dOOR", 1, 1.0f, 1, {0.5f});
    m.parent = "ROOT";
    Loaded l;
    Load({{"Sc_end anim", {m}}}, l);
    EXPECT_TRUE(l.scripts.skipped.empty());
    ASSERT_EQ(l.scripts.scripts.at(0).maps.size(), 1u);
    EXPECT_EQ(l.scripts.scripts[0].maps[0].joint, ConstructKind::Rev);
}

// The real models' scripts, with the values measured in them.
TEST(AnimationScriptsRealData, MeasuredValues)
{
    REQUIRE_REAL_DATA();
    auto read = [&](const char* name, Loaded& l) {
        ASSERT_TRUE(l.file.LoadFromFile(test::RealFile(name).string()));
        l.compound = ReadCompound(l.file);
        l.scripts = ReadAnimationScripts(l.file, l.compound);
    };
    // Returns a reference into l, which must outlive it. With no match there is nothing to refer
    // to, so it throws, and the test fails with the script's name.
    auto script = [](const Loaded& l, std::string_view name) -> const AnimationScript& {
        for (const AnimationScript& s : l.scripts.scripts)
            if (s.name == name)
                return s;
        throw std::runtime_error("no script " + std::string(name));
    };

    Loaded elite;
    read("li_elite.cmp", elite);
    EXPECT_TRUE(elite.scripts.skipped.empty());
    const AnimationScript& bay = script(elite, "Sc_open baydoor");
    ASSERT_EQ(bay.maps.size(), 2u);
    const AnimationMap& door1 = bay.maps[1];
    EXPECT_EQ(door1.child, "baydoor01_lod1");
    EXPECT_EQ(door1.joint, ConstructKind::Rev);
    EXPECT_FLOAT_EQ(door1.channel.Key(0).value, 0.0f);
    EXPECT_NEAR(door1.channel.Key(1).value, 2.0071f, 1e-4f);
    EXPECT_FLOAT_EQ(bay.Duration(), 0.5f);
    EXPECT_EQ(script(elite, "Sc_end anim").maps[0].channel.KeyCount(), 1u); // a pose

    Loaded base;
    read("miningbase_small_ice.cmp", base);
    const AnimationMap& dockA = script(base, "Sc_open dockA").maps.at(0);
    EXPECT_EQ(dockA.joint, ConstructKind::Pris);
    EXPECT_NEAR(dockA.channel.Key(1).value, 43.69f, 1e-2f);
    EXPECT_NEAR(dockA.channel.Key(1).time, 3.333f, 1e-3f);

    Loaded mining;
    read("mining.cmp", mining);
    const AnimationScript& loop = script(mining, "Sc_loop");
    ASSERT_EQ(loop.maps.size(), 6u);
    // Counts the Sphere joints over the whole script, so the check does not depend on where that
    // map stands among the six.
    size_t spheres = 0;
    for (const AnimationMap& m : loop.maps)
        if (m.joint == ConstructKind::Sphere) {
            ++spheres;
            EXPECT_EQ(m.channel.KeyCount(), 31u);
        }
    EXPECT_EQ(spheres, 1u);

    Loaded turret;
    read("trade_turret01.cmp", turret);
    ASSERT_EQ(turret.scripts.skipped.size(), 1u); // "Barrel01\t" names no part
    EXPECT_NE(turret.scripts.skipped[0].find("Sc_fire"), std::string::npos);
}

} // namespace
} // namespace corvane::model
