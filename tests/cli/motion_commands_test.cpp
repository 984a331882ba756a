// corvane anims and sur, and preview --pose and --hitboxes, run as a user
// runs them on small hand-made files.
#include "support/animated_model.h"
#include "support/corvane_process.h"
#include "support/surface_fixtures.h"
#include "support/temp_dir.h"
#include "preview/preview.h"
#include "util/crc.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace corvane::test {
namespace {

// The animated model with two scripts and a map that cannot be followed,
// and a hitbox file beside it.
struct MotionFiles {
    // Must stay the first member: the initialisers of the two paths below call it, and members are
    // initialised in the order they are declared.
    TempDir dir;
    std::string model = dir.File("animated.cmp");
    std::string sur = dir.File("animated.sur");

    MotionFiles()
    {
        // Two keys one second apart make one gap, hence the duration of 1 s that the tests expect
        // for Sc_slide.
        FixtureMap slide;
        slide.child = "Slide";
        slide.keyCount = 2;
        slide.interval = 1.0f;
        slide.frames = {0.0f, -6.0f}; // along z from (0, 0, 2) to (0, 0, -4)
        // Same motion in a second folder of the same script, but its child is no part of the
        // model, so the reader has to skip it with a note. The tab in the name shows how text and
        // JSON output each treat a control character.
        FixtureMap tab = slide;
        tab.folder = "Joint map 1";
        tab.child = "Door\t";
        FixtureMap door;
        // These keys carry their own times, so the duration is the last time, 0.5 s, and not a key
        // count times an interval.
        door.child = "Door";
        door.keyCount = 3;
        door.frames = {0.0f, 0.0f, 0.25f, 1.0f, 0.5f, 2.0f}; // time, angle
        WriteFile(model, BuildAnimatedModel({{"Sc_slide", {slide, tab}}, {"Sc_door", {door}}}));

        // One hull belongs to the part itself and one to its hardpoint. The surface file holds
        // only the CRCs of the names, so the names can be printed only when a model is given to
        // look them up in.
        SurfacePartSpec root;
        root.id = generate_crc("Root");
        root.moves = true;
        root.hardpoints = {generate_crc("HpGun")};
        root.hulls = {root.id, generate_crc("HpGun")};
        SurfacePartSpec slidePart;
        // No name in the model has the second id, so it is printed as hex digits even with a
        // model.
        slidePart.id = generate_crc("Slide");
        // The second box lies 2 along x from the part's origin, clear of
        // every part's mesh.
        slidePart.hulls = {slidePart.id, 0xDEADBEEF};
        // The order here is the order of the parts in the output; the JSON test reads Root at
        // index 0 and Slide at index 1.
        WriteFile(sur, BuildSurface({root, slidePart}));
    }
};

TEST(MotionCommands, AnimsAndSurTextAndExitCodes)
{
    MotionFiles f;
    const std::string older = f.dir.File("older.sur");
    SurfacePartSpec part;
    part.id = generate_crc("Root");
    part.name = "Root";
    part.hulls = {part.id};
    WriteFile(older, BuildOlderSurface({part}));
    const std::string notUtf = f.dir.File("plain.cmp");
    WriteFile(notUtf, Bytes{'n', 'o', 't', ' ', 'U', 'T', 'F'});
    const std::string shortSur = f.dir.File("short.sur");
    // Dropping the last 40 bytes leaves a file that ends too early. The table expects such a file
    // to be reported with a note and exit code 0, not refused.
    Bytes cut = BuildSurface({part});
    cut.resize(cut.size() - 40);
    WriteFile(shortSur, cut);

    // Exit code 1 stands for a file that is missing and 2 for one that is no UTF container,
    // whether it is the main input or the model given with --model. The counts for Root follow
    // from its two boxes: 2 x 12 triangles are 24 faces, and 2 x 8 corners are 16 points.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> lines; // each found in the output
    } cases[] = {
        {{"anims", f.model},
         0,
         {"Sc_slide: 1 map(s), 1 s\n  Root -> Slide  Pris, 2 key(s), 1 s\n",
          "Sc_door: 1 map(s), 0.5 s\n  Root -> Door  Rev, 3 key(s), 0.5 s\n",
          "note: script 'Sc_slide', Joint map 1: skipped, its child 'Door\\t' is no part of the model\n"}},
        {{"anims", f.dir.File("missing.cmp")}, 1, {"missing.cmp: EFOpenError"}},
        {{"anims", notUtf}, 2, {"not a UTF container file"}},
        {{"sur", f.sur},
         0,
         {f.sur + ": current layout, 2 part(s)\n",
          "part 12688F2D (12688F2D), moves: 2 hull(s), 24 face(s), 16 point(s), 3 node(s)\n"}},
        {{"sur", f.sur, "--model", f.model},
         0,
         {"part Root (12688F2D), moves: 2 hull(s), 24 face(s), 16 point(s), 3 node(s)\n  hardpoints: HpGun\n"
          "  hull Root: 1 hull(s), 12 face(s)\n  hull HpGun: 1 hull(s), 12 face(s)\n",
          "part Slide (", "  hull DEADBEEF: 1 hull(s), 12 face(s)\n"}},
        {{"sur", older, "--model", f.model}, 0, {": older layout, 1 part(s)\n", "part Root ("}},
        {{"sur", shortSur}, 0, {"note: "}},
        {{"sur", f.dir.File("missing.sur")}, 1, {"missing.sur: EFOpenError"}},
        {{"sur", f.sur, "--model", notUtf}, 2, {"not a UTF container file"}},
    };
    for (const auto& c : cases) {
        std::string command;
        for (const std::string& a : c.args)
            command += a + " ";
        SCOPED_TRACE(command);
        const CorvaneRun r = RunCorvane(c.args, f.dir.Path().string());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.output.find(line), std::string::npos) << "lacks: " << line << "\n" << r.output;
    }
}

TEST(MotionCommands, AnimsAndSurJson)
{
    MotionFiles f;
    const CorvaneRun anims = RunCorvane({"anims", f.model, "--json"}, f.dir.Path().string());
    ASSERT_EQ(anims.exitCode, 0) << anims.output;
    const Json scripts = Json::parse(anims.output);
    EXPECT_EQ(scripts["model"], f.model);
    ASSERT_EQ(scripts["scripts"].size(), 2u);
    const Json& slide = scripts["scripts"][0];
    EXPECT_EQ(slide["name"], "Sc_slide");
    // 1 and 0.5 have exact binary forms, so these durations can be compared without a tolerance.
    EXPECT_EQ(slide["duration"], 1.0f);
    // One map and not two, because the one with the unknown child appears under "skipped" instead.
    ASSERT_EQ(slide["maps"].size(), 1u);
    EXPECT_EQ(slide["maps"][0]["map"], "Joint map 0");
    EXPECT_EQ(slide["maps"][0]["parent"], "Root");
    EXPECT_EQ(slide["maps"][0]["child"], "Slide");
    EXPECT_EQ(slide["maps"][0]["joint"], "Pris");
    EXPECT_EQ(slide["maps"][0]["channelType"], 1);
    EXPECT_EQ(slide["maps"][0]["keys"], 2);
    EXPECT_EQ(scripts["scripts"][1]["maps"][0]["joint"], "Rev");
    EXPECT_EQ(scripts["scripts"][1]["maps"][0]["duration"], 0.5f);
    ASSERT_EQ(scripts["skipped"].size(), 1u);
    // Once the JSON is parsed the name holds a real tab again, while the text output shows it as a
    // backslash and a t.
    EXPECT_EQ(scripts["skipped"][0],
              "script 'Sc_slide', Joint map 1: skipped, its child 'Door\t' is no part of the model");

    const CorvaneRun sur = RunCorvane({"sur", f.sur, "--model", f.model, "--json"}, f.dir.Path().string());
    ASSERT_EQ(sur.exitCode, 0) << sur.output;
    const Json hulls = Json::parse(sur.output);
    EXPECT_EQ(hulls["layout"], "current");
    ASSERT_EQ(hulls["parts"].size(), 2u);
    const Json& root = hulls["parts"][0];
    EXPECT_EQ(root["id"], "12688F2D");
    EXPECT_EQ(root["name"], "Root");
    EXPECT_EQ(root["moves"], true);
    EXPECT_EQ(root["points"], 16);
    EXPECT_EQ(root["nodes"], 3);
    EXPECT_EQ(root["hardpoints"], Json::array({"HpGun"}));
    ASSERT_EQ(root["owners"].size(), 2u);
    EXPECT_EQ(root["owners"][1]["owner"], "HpGun");
    EXPECT_EQ(root["owners"][1]["faces"], 12);
    EXPECT_EQ(hulls["parts"][1]["name"], "Slide");
    EXPECT_EQ(hulls["parts"][1]["moves"], false);
    EXPECT_EQ(hulls["parts"][1]["owners"][1]["owner"], "DEADBEEF");
    EXPECT_TRUE(hulls["notes"].empty());
}

// ---- preview --pose and --hitboxes -------------------------------------------

// A picture of the animated model, with the bounds of what it draws: every
// box is a unit cube, so the bounds follow from where the boxes are.
struct Picture {
    preview::Pixels image;
    // Given by the test and not measured from the picture; wrong bounds would make TopView look at
    // the wrong pixels.
    std::array<float, 3> lo, hi;

    // The pixel of the top view (the third) that shows the point (x, z): x to
    // the right, -z up, the bounds' centre in the middle, as the preview
    // frames them.
    std::array<uint8_t, 3> TopView(float x, float z) const
    {
        // The views are squares side by side, so the picture's height is also the width of one
        // view. At a height of 96 the third view covers the columns 192 to 287.
        const int size = image.height;
        float r2 = 0;
        for (int i = 0; i < 3; ++i)
            r2 += (hi[i] - lo[i]) * (hi[i] - lo[i]) / 4;
        // Half the diagonal of the bounds plus a margin of 5 percent. At rest the half extents are
        // 1.5, 3.5 and 1.5, their squares add up to 16.75, and r is about 4.30.
        const float r = std::sqrt(r2) * 1.05f;
        // With those bounds x = 0 is the centre and gives column 192 + 48 = 240, and z = 2 lies 1
        // below the centre, which gives row 59.
        const int column = 2 * size + static_cast<int>((x - (lo[0] + hi[0]) / 2 + r) / (2 * r) * size);
        const int row = static_cast<int>((z - (lo[2] + hi[2]) / 2 + r) / (2 * r) * size);
        // A point past the edge would otherwise read a pixel of the neighbouring view or of
        // another row, so it ends the test with an exception.
        if (column < 2 * size || column >= 3 * size || row < 0 || row >= size)
            throw std::out_of_range("outside the top view");
        // Four bytes per pixel, row after row; the cast makes the product a size_t before it can
        // overflow an int.
        const uint8_t* p = &image.rgba[(static_cast<size_t>(row) * image.width + column) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Compared exactly: any other colour counts as drawn, so this must equal the colour the preview
// fills its views with.
constexpr std::array<uint8_t, 3> kBackground{46, 52, 64};

// Every call writes the same file, hence --overwrite, and loads the picture before the next call
// replaces it. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
Picture Preview(const MotionFiles& f, const std::vector<std::string>& options, std::array<float, 3> lo,
                std::array<float, 3> hi)
{
    const std::string out = f.dir.File("preview.png");
    std::vector<std::string> args = {"preview", f.model, "-o", out, "--overwrite", "--size", "96"};
    args.insert(args.end(), options.begin(), options.end());
    const CorvaneRun r = RunCorvane(args, f.dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    Picture p{{}, lo, hi};
    EXPECT_TRUE(preview::LoadImageFile(out, p.image)) << r.output;
    return p;
}

TEST(MotionCommands, PreviewPoseAndHitboxesDrawWhereTheyShould)
{
    MotionFiles f;
    // The boxes lie at x from -1.5 to 1.5 and y from -3.5 to 3.5; the
    // sliding one at z = 2 at rest and at z = -4 at the end of Sc_slide.
    // Slide's second hull lies 2 along x from it; Root's, 2 along x from
    // the root.
    const Picture rest = Preview(f, {}, {-1.5f, -3.5f, -0.5f}, {1.5f, 3.5f, 2.5f});
    // The odd case of the name shows that scripts are found without regard to case. The box now
    // centred at z = -4 moves the lower bound to -4.5, and the root's own box sets the upper one
    // to 0.5.
    const Picture posed = Preview(f, {"--pose", "sc_SLIDE"}, {-1.5f, -3.5f, -4.5f}, {1.5f, 3.5f, 0.5f});
    // The second hulls are centred at x = 2, which widens the upper x bound from 1.5 to 2.5.
    const Picture hulls = Preview(f, {"--hitboxes"}, {-1.5f, -3.5f, -0.5f}, {2.5f, 3.5f, 2.5f});
    const Picture both = Preview(f, {"--pose", "Sc_slide", "--hitboxes"}, {-1.5f, -3.5f, -4.5f}, {2.5f, 3.5f, 0.5f});

    // Each point is the centre of a box or a spot clear of all boxes, so rounding to a pixel
    // cannot change the answer. For example (2, 1) lies in the gap between Root's second hull,
    // which ends at z = 0.5, and the sliding part's, which begins at 1.5.
    const struct {
        const char* what;
        const Picture& picture;
        float x, z;
        bool drawn;
    } cases[] = {
        {"at rest, the sliding box", rest, 0, 2, true},
        {"at rest, in front of the root", rest, 0, -1, false},
        {"posed, the sliding box", posed, 0, -4, true},
        {"posed, between it and the root", posed, 0, -2, false},
        {"posed, where it was", posed, 0, 2, false},
        {"hulls, Root's second", hulls, 2, 0, true},
        {"hulls, the sliding part's second", hulls, 2, 2, true},
        {"hulls, beside them", hulls, 2, 1, false},
        {"hulls, away from every box", hulls, -1, 2, false},
        {"posed hulls, moved with their part", both, 2, -4, true},
        {"posed hulls, not where they were", both, 2, 2, false},
        {"posed hulls, Root's still there", both, 2, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.picture.TopView(c.x, c.z) != kBackground, c.drawn) << c.what;
    // The hulls are translucent: the background shows through, tinted.
    const std::array<uint8_t, 3> hull = hulls.TopView(2, 0);
    // At (2, 0) there is only a hull over the background, while at (0, 0) the root's mesh is drawn
    // as well, so the two colours must differ.
    EXPECT_NE(hull, hulls.TopView(0, 0)) << "a hull looks like a part";

    // An unknown script is an error that lists the names the model does have, in the order of the
    // file.
    const CorvaneRun unknown =
        RunCorvane({"preview", f.model, "-o", f.dir.File("none.png"), "--pose", "Sc_none"}, f.dir.Path().string());
    EXPECT_EQ(unknown.exitCode, 1) << unknown.output;
    EXPECT_NE(unknown.output.find("no animation script named 'Sc_none'; the model has: Sc_slide, Sc_door"),
              std::string::npos)
        << unknown.output;
}

} // namespace
} // namespace corvane::test
