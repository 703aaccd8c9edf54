/*
 * Checks how DiskReader joins two sources: byte counters from storage drivers in the registry, and
 * space figures from mounted volumes. Its read() sums the counters over the drivers and, when
 * asked, adds the space of one path; volumes() filters the mount list into entries fit to show.
 * Tests fill the fakes and then call, so a case is a set of inputs and one result. Bad or missing
 * input never fails the call: counters fall to zero, space fields stay absent, and unusable
 * volumes are left out.
 */
#include "TavrixKit/Readers/DiskReader.hpp"

#include "Support/FakeRegistry.hpp"
#include "Support/FakeVolumes.hpp"

#include <gtest/gtest.h>

using tavrix::DiskSnapshot;
using tavrix::VolumeInfo;
using tavrix::platform::Properties;
using tavrix::platform::VolumeValues;
namespace DiskReader = tavrix::DiskReader;

namespace {

// An absent argument leaves its key out altogether, which is how a driver without that figure
// looks to the reader.
Properties driver(std::optional<std::uint64_t> read, std::optional<std::uint64_t> written) {
    Properties statistics = Properties::object();
    if (read) statistics["Bytes (Read)"] = *read;
    if (written) statistics["Bytes (Write)"] = *written;
    return Properties{{"Statistics", statistics}};
}

/// Volume values by field; designated initialisers would have to name every field.
VolumeValues volume(std::optional<std::string> name, std::optional<std::int64_t> total,
                    std::optional<std::int64_t> important, std::optional<std::int64_t> available,
                    std::optional<bool> internal = std::nullopt, std::optional<bool> browsable = std::nullopt) {
    // The two free-space figures have the same type and sit side by side, so mind the order:
    // important usage first, then plain.
    VolumeValues values;
    values.localizedName = std::move(name);
    values.totalCapacity = total;
    values.availableCapacityForImportantUsage = important;
    values.availableCapacity = available;
    values.isInternal = internal;
    values.isBrowsable = browsable;
    return values;
}

// The test framework builds a new fixture for each test, so drivers and volumes set in one do not
// leak into the next.
struct DiskReaderTest : ::testing::Test {
    tavrix::test::FakeRegistry storage;
    tavrix::test::FakeVolumes volumes;
};

} // namespace

TEST_F(DiskReaderTest, countersAddUpOverDrivers) {
    storage.classes["IOBlockStorageDriver"] = std::vector<std::optional<Properties>>{
        driver(100, 7),
        driver(50, std::nullopt), // no write figure: its read figure still counts
        Properties{{"Other", 1}}, // no statistics: skipped
        Properties{{"Statistics", {{"Bytes (Read)", "9"}, {"Bytes (Write)", 1}}}}, // read not a number: 0
        std::nullopt,
    };
    auto snapshot = DiskReader::read("/", false, storage, volumes);
    // Each counter is judged by itself: reads are 100 + 50 + 0, writes 7 + 1. The driver whose
    // read figure is text still adds its write.
    EXPECT_EQ(snapshot.bytesRead, 150u);
    EXPECT_EQ(snapshot.bytesWritten, 8u);

    // Here the lookup of the class itself fails, which gives zero counters rather than an error.
    storage.classes["IOBlockStorageDriver"] = std::nullopt;
    EXPECT_EQ(DiskReader::read("/", false, storage, volumes), DiskSnapshot{});
}

TEST_F(DiskReaderTest, freeSpaceOnlyWhenAskedFor) {
    volumes.byPath["/"] = volume("Internal SSD", 1000, 400, 300);
    // The volume is already filled in, so the empty fields come from the flag and not from a lack
    // of data.
    auto without = DiskReader::read("/", false, storage, volumes);
    EXPECT_FALSE(without.capacity || without.available || without.purgeable || without.name);

    auto with = DiskReader::read("/", true, storage, volumes);
    EXPECT_EQ(with.capacity, 1000);
    // Available space is the important-usage figure. What it exceeds the plain figure by is
    // purgeable: 400 - 300 = 100.
    EXPECT_EQ(with.available, 400);
    EXPECT_EQ(with.purgeable, 100);
    EXPECT_EQ(with.name, "Internal SSD");
}

TEST_F(DiskReaderTest, purgeableSpaceRules) {
    struct Case {
        std::optional<std::int64_t> important, plain, purgeable;
    };
    // The difference is kept between 0 and INT64_MAX and needs both figures. In the last case
    // INT64_MAX - (-1) would overflow a signed integer, which is undefined, so the result stays at
    // the maximum.
    const Case cases[] = {
        {400, 300, 100},
        {200, 300, 0},                     // important-usage figure below the plain one
        {std::nullopt, 300, std::nullopt}, // no important-usage figure
        {400, std::nullopt, std::nullopt},
        {INT64_MAX, -1, INT64_MAX},
    };
    for (const auto& c : cases) {
        volumes.byPath["/"] = volume(std::nullopt, 1000, c.important, c.plain);
        auto snapshot = DiskReader::read("/", true, storage, volumes);
        EXPECT_EQ(snapshot.purgeable, c.purgeable);
        // There is no fallback here: without an important-usage figure, available is absent even
        // though the plain one is known. The volume list below does report the plain figure in
        // that case.
        EXPECT_EQ(snapshot.available, c.important);
        EXPECT_EQ(snapshot.capacity, 1000);
    }
    volumes.byPath.clear(); // a failed request leaves all four absent
    auto failed = DiskReader::read("/", true, storage, volumes);
    EXPECT_FALSE(failed.capacity || failed.available || failed.purgeable || failed.name);
}

TEST_F(DiskReaderTest, volumesKeepBrowsableOnesWithSpace) {
    // /Volumes/Gone gets no values below, so its request fails and it drops out without ending the
    // list.
    volumes.mounted = std::vector<std::filesystem::path>{"/",
                                                         "/Volumes/Empty",
                                                         "/Volumes/Hidden",
                                                         "/Volumes/Quiet/",
                                                         "/Volumes/Gone",
                                                         "/Volumes/NoFree",
                                                         "/Volumes/Backup",
                                                         "/media/stick"};
    // Three others drop out: Empty has no capacity, Hidden is marked not browsable, NoFree has no
    // free-space figure. Quiet stays because saying nothing about browsable is not a no.
    volumes.byPath["/"] = volume("Internal SSD", 1000, std::nullopt, 300, true, true);
    volumes.byPath["/Volumes/Empty"] = volume(std::nullopt, 0, std::nullopt, 0);
    volumes.byPath["/Volumes/Hidden"] = volume(std::nullopt, 10, std::nullopt, 5, std::nullopt, false);
    volumes.byPath["/Volumes/Quiet/"] = volume(std::nullopt, 10, std::nullopt, 5); // says nothing
    volumes.byPath["/Volumes/NoFree"] = volume(std::nullopt, 10, std::nullopt, std::nullopt);
    volumes.byPath["/Volumes/Backup"] = volume("Backup", 500, std::nullopt, 1, false);
    volumes.byPath["/media/stick"] = volume("Caf\xE9", 64, std::nullopt, 2, false); // a Latin-1 label

    // Mount order is kept. Quiet takes its name from the last part of its path, despite the
    // trailing slash, and counts as not internal because it does not say. The byte E9 is not valid
    // UTF-8 by itself, so it becomes the replacement character, EF BF BD.
    EXPECT_EQ(DiskReader::volumes(volumes), (std::vector<VolumeInfo>{
                                                {"Internal SSD", "/", 1000, 300, true},
                                                {"Quiet", "/Volumes/Quiet/", 10, 5, false},
                                                {"Backup", "/Volumes/Backup", 500, 1, false},
                                                {"Caf\xEF\xBF\xBD", "/media/stick", 64, 2, false},
                                            }));

    // An unreadable mount list gives an empty result, the same as having no volumes.
    volumes.mounted.reset();
    EXPECT_TRUE(DiskReader::volumes(volumes).empty());
}

TEST(VolumeInfo, equalityCoversEveryField) {
    VolumeInfo a{"Disk", "/Volumes/Disk", 10, 5, true};
    VolumeInfo b = a;
    EXPECT_EQ(a, b);
    b.isInternal = false;
    EXPECT_NE(a, b);
    // The path serves as the identity, so two volumes that share a name stay apart.
    EXPECT_EQ(a.id(), "/Volumes/Disk");
}
