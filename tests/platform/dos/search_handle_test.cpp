// The directory handle a search holds: paths below it are looked up from it
// and never enter a link, a large directory is read block by block, and an
// ended search's handle is read anew by the next look into the directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "tests/platform/dos/server_fixture.h"
#include "tests/platform/dos/settled_clock.h"

namespace {

namespace fs = std::filesystem;

class SearchHandle : public server_test {
  protected:
    ~SearchHandle() override { dta_set(nullptr); }

    // Every name a search gives, in the order it gives them.
    static std::vector<std::string> names(dos_search_record& record, const std::string& pattern,
                                          std::uint8_t mask) {
        dta_set(&record);
        std::vector<std::string> found;
        for (int err = dos_find_first(pattern, mask); err == dos_ok; err = dos_find_next())
            found.push_back(record.name);
        return found;
    }

    // Paths and sizes of everything below `rel`, links not followed.
    std::set<std::string> listing(const std::string& rel) const {
        std::set<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(host(rel)))
            lines.insert(e.path().string() +
                         (e.is_regular_file() ? " " + std::to_string(e.file_size()) : ""));
        return lines;
    }
};

// The tests of a directory renamed or replaced under a walk run twice: with
// the clock as it is, when no directory stamp of the fresh tree proves
// anything, and set ahead, when every stamp proves that its directory is
// unchanged until it changes.
class SearchHandleStamped : public SearchHandle,
                            public ::testing::WithParamInterface<std::int64_t> {
  protected:
    testing_support::settled_clock clock{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Clock, SearchHandleStamped,
                         ::testing::Values(std::int64_t{0}, testing_support::clock_settled),
                         [](const ::testing::TestParamInfo<std::int64_t>& run) {
                             return run.param == 0 ? "AsItIs" : "Settled";
                         });

int close_result(int err, int handle) {
    if (err == dos_ok) {
        EXPECT_EQ(dos_close(handle), dos_ok);
    }
    return err;
}

// The walk's pattern: a search lists a plain directory, and by the time the
// walk enters it by name, it has been replaced by a link to elsewhere. A
// search of its own had listed it to the end before: that handle is not
// taken for the name either.
TEST_P(SearchHandleStamped, DirectoryReplacedByALinkAfterTheListingIsNotEntered) {
    tmp.mkdir("sys/tree/a/leaf");
    tmp.write("sys/tree/a/x.txt", "");
    tmp.mkdir("outside/leaf");
    tmp.write("outside/x.txt", "keep");
    tmp.write("outside/filler.@@@", "");

    dos_search_record outer;
    dta_set(&outer);
    int err = dos_find_first("SYS:TREE\\*.*", 0x10);
    while (err == dos_ok && outer.name != "a")
        err = dos_find_next();
    ASSERT_EQ(err, dos_ok);
    ASSERT_EQ(outer.attribute, 0x10);
    dos_search_record listed;
    ASSERT_EQ(names(listed, "SYS:TREE\\a\\*.*", 0x10).size(), 4u);
    testing_support::next_clock_tick();
    fs::rename(host("sys/tree/a"), host("moved"));
    fs::create_directory_symlink(host("outside"), host("sys/tree/a"));
    const auto outside_before = listing("outside");
    const auto moved_before = listing("moved");

    struct row {
        const char* what;
        std::function<int()> call;
    } const rows[] = {
        {"search a",
         [] {
             dos_search_record r;
             dta_set(&r);
             return dos_find_first("SYS:TREE\\a\\*.*", 0x10);
         }},
        {"search A\\LEAF",
         [] {
             dos_search_record r;
             dta_set(&r);
             return dos_find_first("SYS:TREE\\A\\LEAF\\*.*", 0x10);
         }},
        {"open",
         [] {
             int h = -1;
             return close_result(
                 dos_open("SYS:TREE\\a\\x.txt", dos_access::read, dos_mode::binary, h), h);
         }},
        {"open or create",
         [] {
             int h = -1;
             return close_result(dos_open_or_create("SYS:TREE\\a\\filler.@@@", dos_mode::binary, h),
                                 h);
         }},
        {"create",
         [] {
             int h = -1;
             return close_result(dos_create("SYS:TREE\\a\\new.txt", dos_mode::binary, h), h);
         }},
        {"delete", [] { return dos_delete("SYS:TREE\\a\\filler.@@@"); }},
        {"attributes",
         [] {
             std::uint8_t a = 0;
             return dos_get_attributes("SYS:TREE\\a\\x.txt", a);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), dos_err_path_not_found);
    }
    dta_set(&outer);
    EXPECT_EQ(dos_find_next(), dos_err_no_more_files);
    EXPECT_EQ(listing("outside"), outside_before);
    EXPECT_EQ(listing("moved"), moved_before);

    // With no search holding the tree, the name follows the link as host paths do.
    outer = dos_search_record{};
    std::uint8_t attribute = 0;
    EXPECT_EQ(dos_get_attributes("SYS:TREE\\a\\x.txt", attribute), dos_ok);
}

TEST_F(SearchHandle, NamesBelowASearchMatchWithoutRegardToCase) {
    tmp.write("sys/tree/Sub/File.txt", "upper");
    tmp.write("sys/tree/sub/file.txt", "lower");
    dos_search_record outer;
    dta_set(&outer);
    ASSERT_EQ(dos_find_first("SYS:TREE\\*.*", 0x10), dos_ok);
    struct row {
        const char* path;
        const char* content;
    } const rows[] = {
        {"SYS:TREE\\sub\\file.txt", "lower"}, // an exact match wins
        {"SYS:TREE\\Sub\\File.txt", "upper"},
        {"SYS:TREE\\SUB\\FILE.TXT", "upper"}, // else the lowest in byte order
        {"sys:tree/sUB/fILE.tXT", "upper"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        int handle = -1;
        ASSERT_EQ(dos_open(r.path, dos_access::read, dos_mode::binary, handle), dos_ok);
        char buffer[16];
        std::size_t done = 0;
        EXPECT_EQ(dos_read(handle, buffer, done), dos_ok);
        EXPECT_EQ(std::string(buffer, done), r.content);
        EXPECT_EQ(dos_close(handle), dos_ok);
    }
}

// The next look into a directory after a search there has ended reads the
// directory as it is now, not as that search saw it.
TEST_F(SearchHandle, EndedSearchDoesNotAnswerForLaterChanges) {
    tmp.mkdir("sys/d");
    dos_search_record first;
    EXPECT_TRUE(names(first, "SYS:D\\*.*", 0x25).empty());

    tmp.write("sys/d/new.txt", "");
    dos_search_record second;
    EXPECT_EQ(names(second, "SYS:D\\*.*", 0x25), std::vector<std::string>{"new.txt"});

    tmp.write("sys/d/FILLER.@@@", "content");
    int handle = -1;
    ASSERT_EQ(dos_open_or_create("SYS:D\\filler.@@@", dos_mode::binary, handle), dos_ok);
    std::uint32_t length = 0;
    EXPECT_EQ(dos_file_length(handle, length), dos_ok);
    EXPECT_EQ(length, 7u) << "the spelling made after the searches is the file opened";
    EXPECT_EQ(dos_close(handle), dos_ok);
    EXPECT_FALSE(fs::exists(host("sys/d/filler.@@@")));

    dta_set(&first);
    EXPECT_EQ(dos_find_next(), dos_err_no_more_files);
}

// The handle of an ended search is used again only while its name still
// leads to it: a directory renamed away and made anew under the old name is
// the new one for the next search and the next file call.
TEST_P(SearchHandleStamped, EndedSearchOfARenamedDirectoryIsNotTakenForItsName) {
    tmp.write("sys/tree/d/old.txt", "");
    dos_search_record outer;
    dta_set(&outer);
    ASSERT_EQ(dos_find_first("SYS:TREE\\*.*", 0x10), dos_ok);
    dos_search_record first;
    EXPECT_EQ(names(first, "SYS:TREE\\D\\*.*", 0x25), std::vector<std::string>{"old.txt"});

    testing_support::next_clock_tick();
    fs::rename(host("sys/tree/d"), host("sys/tree/gone"));
    tmp.write("sys/tree/d/new.txt", "");
    dos_search_record second;
    EXPECT_EQ(names(second, "SYS:TREE\\D\\*.*", 0x25), std::vector<std::string>{"new.txt"});
    int handle = -1;
    ASSERT_EQ(dos_create("SYS:TREE\\D\\made.txt", dos_mode::binary, handle), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);
    EXPECT_TRUE(fs::exists(host("sys/tree/d/made.txt")));
    EXPECT_FALSE(fs::exists(host("sys/tree/gone/made.txt")));
}

// A directory listed to the end before the search above it began, and
// renamed and made anew before that search too: that search's directory is
// unchanged since it began, which says nothing of a handle found before.
TEST_P(SearchHandleStamped, EndedSearchFromBeforeTheSearchAboveIsCheckedByItsName) {
    tmp.write("sys/tree/d/old.txt", "");
    dos_search_record first;
    EXPECT_EQ(names(first, "SYS:TREE\\D\\*.*", 0x25), std::vector<std::string>{"old.txt"});
    fs::rename(host("sys/tree/d"), host("sys/gone"));
    tmp.write("sys/tree/d/new.txt", "");
    dos_search_record outer;
    dta_set(&outer);
    ASSERT_EQ(dos_find_first("SYS:TREE\\*.*", 0x10), dos_ok);
    dos_search_record second;
    EXPECT_EQ(names(second, "SYS:TREE\\D\\*.*", 0x25), std::vector<std::string>{"new.txt"});
}

// The walk's pattern: while a search lists TREE, a search lists its
// subdirectory D to the end; a later search for one name in D takes that
// ended search's handle over, and with it what the listing learnt of D.
// What is in D now is what it finds, whatever changed since the listing.
TEST_P(SearchHandleStamped, SearchForANameAfterAnEndedListingSeesLaterChanges) {
    struct row {
        const char* what;
        std::vector<const char*> before; // the files in D when it is listed
        std::function<void(const fs::path& d)> change;
        std::vector<std::string> found;
    } const rows[] = {
        {"nothing changed, no such name", {"other.txt"}, [](const fs::path&) {}, {}},
        {"another spelling listed", {"FILLER.@@@"}, [](const fs::path&) {}, {"FILLER.@@@"}},
        {"its own spelling listed", {"filler.@@@"}, [](const fs::path&) {}, {"filler.@@@"}},
        {"another spelling made since",
         {},
         [](const fs::path& d) { std::ofstream(d / "FILLER.@@@").put('x'); },
         {"FILLER.@@@"}},
        {"its own spelling made since",
         {"other.txt"},
         [](const fs::path& d) { std::ofstream(d / "filler.@@@").put('x'); },
         {"filler.@@@"}},
        {"a file renamed to another spelling since",
         {"other.txt"},
         [](const fs::path& d) { fs::rename(d / "other.txt", d / "Filler.@@@"); },
         {"Filler.@@@"}},
        {"the name removed since",
         {"FILLER.@@@"},
         [](const fs::path& d) { fs::remove(d / "FILLER.@@@"); },
         {}},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string top = "T" + std::to_string(n++);
        tmp.mkdir("sys/" + top + "/tree/d");
        for (const char* name : r.before)
            tmp.write("sys/" + top + "/tree/d/" + name, "");
        const std::string tree = "SYS:" + top + "\\TREE";
        dos_search_record outer, listing, probe;
        dta_set(&outer);
        ASSERT_EQ(dos_find_first(tree + "\\*.*", 0x10), dos_ok);
        names(listing, tree + "\\D\\*.*", 0x10);
        testing_support::next_clock_tick();
        r.change(host("sys/" + top + "/tree/d"));
        EXPECT_EQ(names(probe, tree + "\\D\\filler.@@@", 0x25), r.found);
    }
}

// The add operation's pattern: a directory listed to the end, then a file of
// one name opened or made in it. A spelling of that name there, listed or
// made since, is the file opened; only where there is none is the name made.
TEST_P(SearchHandleStamped, FileMadeAfterAnEndedListingOpensSpellingsMadeSince) {
    struct row {
        const char* what;
        std::vector<const char*> before; // the files in D when it is listed
        std::function<void(const fs::path& d)> change;
        const char* opened; // the file the open leads to; "filler.@@@" when made
    } const rows[] = {
        {"nothing changed, no such name", {"other.txt"}, [](const fs::path&) {}, "filler.@@@"},
        {"another spelling listed", {"FILLER.@@@"}, [](const fs::path&) {}, "FILLER.@@@"},
        {"another spelling made since",
         {},
         [](const fs::path& d) { std::ofstream(d / "FILLER.@@@") << "kept"; },
         "FILLER.@@@"},
        {"a file renamed to another spelling since",
         {"other.txt"},
         [](const fs::path& d) { fs::rename(d / "other.txt", d / "Filler.@@@"); },
         "Filler.@@@"},
        {"the name removed since",
         {"FILLER.@@@"},
         [](const fs::path& d) { fs::remove(d / "FILLER.@@@"); },
         "filler.@@@"},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string top = "M" + std::to_string(n++);
        const fs::path d = host("sys/" + top + "/tree/d");
        tmp.mkdir("sys/" + top + "/tree/d");
        for (const char* name : r.before)
            tmp.write("sys/" + top + "/tree/d/" + name, "kept");
        const std::string tree = "SYS:" + top + "\\TREE";
        dos_search_record outer, listing;
        dta_set(&outer);
        ASSERT_EQ(dos_find_first(tree + "\\*.*", 0x10), dos_ok);
        names(listing, tree + "\\D\\*.*", 0x10);
        testing_support::next_clock_tick();
        r.change(d);
        std::set<std::string> before_open;
        for (const auto& e : fs::directory_iterator(d))
            before_open.insert(e.path().filename().string());
        int handle = -1;
        ASSERT_EQ(dos_open_or_create(tree + "\\D\\filler.@@@", dos_mode::binary, handle), dos_ok);
        std::uint32_t length = 99;
        EXPECT_EQ(dos_file_length(handle, length), dos_ok);
        EXPECT_EQ(dos_close(handle), dos_ok);
        const bool made = std::string(r.opened) == "filler.@@@";
        EXPECT_EQ(length, made ? 0u : 4u) << "the file opened is " << r.opened;
        std::set<std::string> after_open;
        for (const auto& e : fs::directory_iterator(d))
            after_open.insert(e.path().filename().string());
        if (made) before_open.insert("filler.@@@");
        EXPECT_EQ(after_open, before_open);
    }
}

TEST_F(SearchHandle, LargeDirectoryIsListedOnceInHostOrder) {
    const std::string long_part(40, 'n');
    for (int i = 0; i < 1500; ++i)
        tmp.write("sys/big/" + long_part + std::to_string(i), "");
    std::vector<std::string> host_order{".", ".."};
    for (const auto& e : fs::directory_iterator(host("sys/big")))
        host_order.push_back(e.path().filename().string());

    dos_search_record record;
    dta_set(&record);
    std::vector<std::string> found;
    int err = dos_find_first("SYS:BIG\\*.*", 0x10);
    // A search goes on in its directory when the directory is renamed.
    fs::rename(host("sys/big"), host("sys/moved"));
    for (; err == dos_ok; err = dos_find_next())
        found.push_back(record.name);
    EXPECT_EQ(err, dos_err_no_more_files);
    EXPECT_EQ(found, host_order);
}

// Names of the longest kind (255 bytes, 280 a record) fill a block of entries
// with less room left than one more needs: the block is not the last, and a
// search that took it for the last would lose the names after it.
TEST_F(SearchHandle, BlockWithoutRoomForALongNameIsNotTheLast) {
    std::set<std::string> made{".", ".."};
    for (int i = 0; i < 300; ++i) {
        std::string name = std::to_string(i) + "_";
        name.resize(255, 'x');
        tmp.write("sys/long/" + name, "");
        made.insert(name);
    }
    dos_search_record record;
    const auto found = names(record, "SYS:LONG\\*.*", 0x10);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), made);
    EXPECT_EQ(found.size(), made.size());
}

// A pattern without wildcards gives first the entry its own spelling names,
// the one that opening the same name reaches; other spellings follow in
// directory order.
TEST_F(SearchHandle, PatternWithoutWildcardsGivesItsOwnSpellingFirst) {
    tmp.write("sys/d/filler.@@@", "1");
    tmp.write("sys/d/FILLER.@@@", "2");
    tmp.write("sys/d/Filler.@@@", "3");
    tmp.mkdir("sys/d/FiLLeR.@@@");
    std::vector<std::string> host_order;
    for (const auto& e : fs::directory_iterator(host("sys/d")))
        if (!e.is_directory()) host_order.push_back(e.path().filename().string());
    auto own_first = [&](const std::string& own) {
        std::vector<std::string> order{own};
        for (const auto& name : host_order)
            if (name != own) order.push_back(name);
        return order;
    };
    struct row {
        std::string pattern;
        std::vector<std::string> order;
    } const rows[] = {
        {"FILLER.@@@", own_first("FILLER.@@@")},
        {"filler.@@@", own_first("filler.@@@")},
        {"fILLER.@@@", host_order}, // no entry of that spelling
        {"FiLLeR.@@@", host_order}, // that spelling is a directory, which mask 25h leaves out
        {"FILLER.@@?", host_order},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pattern);
        dos_search_record record;
        EXPECT_EQ(names(record, "SYS:D\\" + r.pattern, 0x25), r.order);
    }
}

TEST_F(SearchHandle, NameTakenByADanglingLinkIsNotCreatedThroughIt) {
    tmp.mkdir("sys/d");
    tmp.mkdir("outside");
    fs::create_symlink(host("outside/made"), host("sys/d/filler.@@@"));
    int handle = -1;
    EXPECT_NE(dos_open_or_create("SYS:D\\FILLER.@@@", dos_mode::binary, handle), dos_ok);
    EXPECT_NE(dos_create("SYS:D\\filler.@@@", dos_mode::binary, handle), dos_ok);
    EXPECT_FALSE(fs::exists(host("outside/made")));
}

} // namespace
