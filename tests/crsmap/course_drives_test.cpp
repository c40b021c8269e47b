/*
 * Checks which shell calls the course drive code makes, and in what order, without a network. A
 * recording_shell is first filled with result codes, volume names or handles, then its
 * calls_into() is handed to the code under test, and what it wrote down is compared afterwards.
 * The three callbacks append to one list of texts, so a missing, extra or reordered call fails the
 * comparison. Request bytes are kept separately for the layout checks.
 */
#include "crsmap/course_drives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A shell that answers from a script and writes down every call.
struct recording_shell {
    std::map<char, std::uint8_t> allocate_codes;  // by drive letter; missing: 0
    std::vector<std::string> volume_names;        // by volume number; beyond: no volume
    std::map<std::uint8_t, std::uint8_t> handles; // by drive number; missing: 0
    std::vector<std::string> calls;
    std::vector<bytes> requests;

    // The lambdas capture this, so the recording_shell must stay alive and in place for as long as
    // the returned calls are used.
    shell_calls calls_into() {
        return {
            [this](std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
                requests.emplace_back(request.begin(), request.end());
                // Byte 2 tells the requests apart, and whatever is not 0x12 is taken as a
                // deallocate request. An allocate request has its drive letter at byte 4 and its
                // path from byte 6 on.
                if (request[2] == 0x12) {
                    // EXPECT and not ASSERT: ASSERT returns without a value, which does not
                    // compile in a lambda that returns a code.
                    EXPECT_EQ(reply.size(), 12u);
                    EXPECT_EQ(reply[0], 10);
                    const char letter = static_cast<char>(request[4]);
                    calls.push_back(std::string("allocate ") + letter + " " +
                                    std::string(request.begin() + 6, request.end()));
                    // The 0 is spelled as uint8_t because a plain 0 would make this expression an
                    // int, and the two returns of the lambda must deduce the same type.
                    return allocate_codes.count(letter) ? allocate_codes[letter] : std::uint8_t{0};
                }
                EXPECT_EQ(reply.size(), 2u);
                EXPECT_EQ(reply[0], 0);
                calls.push_back("deallocate " + std::to_string(request[3]));
                return std::uint8_t{0};
            },
            [this](std::uint8_t volume, std::span<std::uint8_t> reply) {
                calls.push_back("statistics " + std::to_string(volume));
                EXPECT_EQ(reply.size(), 28u);
                if (volume >= volume_names.size()) {
                    return std::uint8_t{0x98};
                }
                const auto& name = volume_names[volume];
                // The name field is bytes 10 to 25. A 16-character name fills it with no zero
                // behind it, and after a shorter one the caller's bytes stay as they were.
                std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16),
                            reply.begin() + 10);
                return std::uint8_t{0};
            },
            [this](std::uint8_t drive) {
                calls.push_back("handle " + std::to_string(drive));
                return handles.count(drive) ? handles[drive] : std::uint8_t{0};
            },
        };
    }
};

TEST(CrsmapMap, FollowsTheStepsAndStopsWhereTheServerSays) {
    struct row {
        const char* what;
        std::vector<std::string> volumes;
        std::map<char, std::uint8_t> codes;
        std::vector<std::string> expected;
    };
    // With one volume, "statistics 1" gets 0x98 and the run ends there. A refused P: ends it at
    // once, while a refused Q: does not keep R: from being tried.
    const row rows[] = {
        {"three volumes",
         {"SYS", "DATA", "ARCH"},
         {},
         {"allocate P SYS:COURSES", "statistics 1", "allocate Q DATA:COURSES", "statistics 2",
          "allocate R ARCH:COURSES"}},
        {"single volume", {"SYS"}, {}, {"allocate P SYS:COURSES", "statistics 1"}},
        {"two volumes",
         {"SYS", "DATA"},
         {},
         {"allocate P SYS:COURSES", "statistics 1", "allocate Q DATA:COURSES", "statistics 2"}},
        {"P: refused", {"SYS", "DATA", "ARCH"}, {{'P', 0x9C}}, {"allocate P SYS:COURSES"}},
        {"Q: refused, R: still tried",
         {"SYS", "DATA", "ARCH"},
         {{'Q', 0x9C}, {'R', 0x9C}},
         {"allocate P SYS:COURSES", "statistics 1", "allocate Q DATA:COURSES", "statistics 2",
          "allocate R ARCH:COURSES"}},
        {"16-character reply name",
         {"SYS", "ABCDEFGHIJKLMNOP"},
         {},
         {"allocate P SYS:COURSES", "statistics 1", "allocate Q ABCDEFGHIJKLMNO:COURSES",
          "statistics 2"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        recording_shell shell;
        shell.volume_names = r.volumes;
        shell.allocate_codes = r.codes;
        EXPECT_EQ(crsmap_run(0, shell.calls_into()), 0);
        EXPECT_THAT(shell.calls, ElementsAreArray(r.expected));
    }
}

// The path has 15 + 1 + 7 = 23 characters. The length word counts the four bytes between itself
// and the path as well, which gives 27, and its own two bytes bring the request to 29.
TEST(CrsmapMap, AFifteenCharacterVolumeNameGivesARequestLengthOf27) {
    recording_shell shell;
    shell.volume_names = {"SYS", "ABCDEFGHIJKLMNO"};
    map_course_drives(shell.calls_into());
    // Statistics calls leave no request behind, so the two entries are the allocations of P: and
    // Q:. ASSERT guards the index below.
    ASSERT_EQ(shell.requests.size(), 2u);
    const bytes& q = shell.requests[1];
    ASSERT_EQ(q.size(), 29u);
    EXPECT_THAT(bytes(q.begin(), q.begin() + 6), ElementsAre(27, 0, 0x12, 0, 'Q', 23));
    EXPECT_EQ(std::string(q.begin() + 6, q.end()), "ABCDEFGHIJKLMNO:COURSES");
}

TEST(CrsmapUnmap, ReleasesPQRInOrderAndSkipsDrivesWithoutHandle) {
    struct row {
        const char* what;
        std::map<std::uint8_t, std::uint8_t> handles;
        std::vector<std::string> expected;
    };
    // Drive numbers count from A: as 0, so 15, 16 and 17 are P:, Q: and R:. Handle 0 means there
    // is nothing to release: with handles 5 and 7 for P: and R:, Q: is asked about but not
    // deallocated.
    const row rows[] = {
        {"all mapped",
         {{15, 16}, {16, 17}, {17, 18}},
         {"handle 15", "deallocate 16", "handle 16", "deallocate 17", "handle 17",
          "deallocate 18"}},
        {"Q: without handle",
         {{15, 5}, {17, 7}},
         {"handle 15", "deallocate 5", "handle 16", "handle 17", "deallocate 7"}},
        {"none mapped", {}, {"handle 15", "handle 16", "handle 17"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        recording_shell shell;
        shell.handles = r.handles;
        EXPECT_EQ(crsmap_run(2, shell.calls_into()), 0);
        EXPECT_THAT(shell.calls, ElementsAreArray(r.expected));
        for (const auto& request : shell.requests) {
            EXPECT_THAT(bytes(request.begin(), request.begin() + 3), ElementsAre(2, 0, 0x14));
            EXPECT_EQ(request.size(), 4u);
        }
    }
}

} // namespace
