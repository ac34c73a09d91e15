// PlayList: operation sequences, the shuffle order and a seeded random walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lists/play_list.h"
#include "lists/test_filters.h"

namespace {

// The Wrap forms pass true to Next and Prev, and the plain forms pass false.
enum class Op { Next, NextWrap, Prev, PrevWrap, SetCurrent, Remove, Move, Clear, SetCursor };

// What the numbers mean depends on the operation, see apply: a is the row for SetCurrent, Remove
// and SetCursor, and Move goes from a to b. The defaults allow a step like {Op::Next} without
// numbers.
struct Step {
    Op op;
    int a = 0;
    int b = 0;
};

// A starting list, the steps to run on it and the state expected at the end. An expected_current
// of -1 means nothing is playing.
struct Sequence {
    const char* what;
    std::vector<std::string> rows;
    std::vector<Step> steps;
    std::vector<std::string> expected_rows;
    int expected_current;
    // A move that leaves the order as it was still counts, and so does an out-of-range SetCurrent.
    // Remove and Move with rows out of range do not.
    int expected_changes; // beyond the Add of each row
    // With rows left in the list, -1 means the cursor is not checked. For a list that ends empty
    // it is the real expected value.
    int expected_cursor = -1;
};

void apply(PlayList& list, const Step& step)
{
    switch (step.op) {
    case Op::Next:
        // With nothing playing this starts nothing and is not counted as a change. After the last
        // row it stops playback, and the current row becomes -1.
        list.Next(false);
        break;
    case Op::NextWrap:
        // With nothing playing this starts row 0, and after the last row it returns to row 0.
        // Prev(true) mirrors it with the last row.
        list.Next(true);
        break;
    case Op::Prev:
        list.Prev(false);
        break;
    case Op::PrevWrap:
        list.Prev(true);
        break;
    case Op::SetCurrent:
        list.SetCurrent(step.a);
        break;
    case Op::Remove:
        // The current index follows the playing entry: with row 2 playing, removing row 0 makes it
        // 1. Removing the playing row itself leaves -1, and its neighbour does not take over.
        list.Remove(step.a);
        break;
    case Op::Move:
        // The target is counted before the row is taken out, and the row lands in front of
        // whatever stood there. Move(0, 3) on one, two, three, four gives two, three, one, four. A
        // target equal to the row count appends.
        list.Move(step.a, step.b);
        break;
    case Op::Clear:
        list.Clear();
        break;
    case Op::SetCursor:
        // Writes the public field directly, so this step adds nothing to the change count.
        list.cursor = step.a;
        break;
    }
}

std::vector<std::string> rows_of(const PlayList& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i)
        rows.push_back(list.GetName(i));
    return rows;
}

// Each Add raises the change count by one, which is why OperationSequences adds the number of rows
// to its expected total. The size 100 and the "/m/" paths are checked in a later test.
void fill(PlayList& list, const std::vector<std::string>& rows)
{
    for (const std::string& row : rows)
        list.Add(row, 100, "/m/" + row + ".mod", -1, -1, -1);
}

// These two lists must stay above kSequences, which copies them while it is being initialized.
const std::vector<std::string> kThree = {"one", "two", "three"};
const std::vector<std::string> kFour = {"one", "two", "three", "four"};

// clang-format off
const Sequence kSequences[] = {
    {"advance without repeat starts nothing", kThree, {{Op::Next}}, kThree, -1, 0},
    {"NEXT from nothing plays the first row", kThree, {{Op::NextWrap}}, kThree, 0, 1},
    {"PREV from nothing plays the last row", kThree, {{Op::PrevWrap}}, kThree, 2, 1},
    {"advance after the last row stops", kThree, {{Op::SetCurrent, 2}, {Op::Next}}, kThree, -1, 2},
    {"NEXT after the last row wraps", kThree, {{Op::SetCurrent, 2}, {Op::NextWrap}}, kThree, 0, 2},
    {"PREV on the first row plays the last", kThree, {{Op::SetCurrent, 0}, {Op::PrevWrap}}, kThree, 2, 2},
    {"PREV without wrap on the first row stops", kThree, {{Op::SetCurrent, 0}, {Op::Prev}, {Op::Prev}},
     kThree, -1, 3},
    {"advance walks the rows", kThree, {{Op::NextWrap}, {Op::Next}, {Op::Next}}, kThree, 2, 3},
    {"removing the playing row leaves nothing playing", kThree,
     {{Op::SetCurrent, 1}, {Op::Remove, 1}, {Op::Next}}, {"one", "three"}, -1, 2},
    {"after that NEXT starts the first row", kThree,
     {{Op::SetCurrent, 1}, {Op::Remove, 1}, {Op::NextWrap}}, {"one", "three"}, 0, 3},
    {"removing a row before the playing one keeps it", kThree,
     {{Op::SetCurrent, 2}, {Op::Remove, 0}}, {"two", "three"}, 1, 2},
    {"removing a row after the playing one keeps it", kThree,
     {{Op::SetCurrent, 0}, {Op::Remove, 2}}, {"one", "two"}, 0, 2},
    {"removing the last row moves the cursor up", kThree,
     {{Op::SetCursor, 2}, {Op::Remove, 2}}, {"one", "two"}, -1, 1, 1},
    {"removing the only row leaves no cursor", {"one"},
     {{Op::SetCursor, 0}, {Op::Remove, 0}}, {}, -1, 1, -1},
    {"play next: a row from before the playing one", kFour,
     {{Op::SetCurrent, 2}, {Op::Move, 0, 3}}, {"two", "three", "one", "four"}, 1, 2},
    {"play next: the row already next", kFour,
     {{Op::SetCurrent, 2}, {Op::Move, 3, 3}}, kFour, 2, 2},
    {"play next: a row from after the playing one", kFour,
     {{Op::SetCurrent, 0}, {Op::Move, 3, 1}}, {"one", "four", "two", "three"}, 0, 2},
    {"moving to the end", kFour,
     {{Op::SetCurrent, 3}, {Op::Move, 1, 4}}, {"one", "three", "four", "two"}, 2, 2},
    {"moving before the playing row keeps it playing", kFour,
     {{Op::SetCurrent, 1}, {Op::Move, 3, 0}}, {"four", "one", "two", "three"}, 2, 2},
    {"moving the playing row leaves nothing playing", kFour,
     {{Op::SetCurrent, 1}, {Op::Move, 1, 3}}, {"one", "three", "two", "four"}, -1, 2},
    {"the cursor index stays where it was", kFour,
     {{Op::SetCursor, 0}, {Op::Move, 0, 2}}, {"two", "one", "three", "four"}, -1, 1, 0},
    {"out-of-range rows change nothing", kThree,
     {{Op::SetCurrent, 1}, {Op::Remove, 3}, {Op::Remove, -1}, {Op::Move, 3, 0}, {Op::Move, 0, 4},
      {Op::Move, -1, 0}},
     kThree, 1, 1},
    {"an out-of-range SetCurrent plays nothing", kThree, {{Op::SetCurrent, 3}}, kThree, -1, 1},
    {"clear", kThree, {{Op::SetCursor, 1}, {Op::SetCurrent, 1}, {Op::Clear}}, {}, -1, 2, -1},
    {"NEXT on an empty list plays nothing", {}, {{Op::NextWrap}, {Op::PrevWrap}}, {}, -1, 2},
};
// clang-format on

TEST(PlayListTest, OperationSequences)
{
    for (const Sequence& sequence : kSequences) {
        // A new list for each sequence, so that current row, cursor and change count start fresh.
        PlayList list(test_browser_filter, nullptr);
        fill(list, sequence.rows);
        for (const Step& step : sequence.steps)
            apply(list, step);
        EXPECT_EQ(rows_of(list), sequence.expected_rows) << sequence.what;
        EXPECT_EQ(list.GetCurrent(), sequence.expected_current) << sequence.what;
        EXPECT_EQ(list.GetChangeCount(),
                  static_cast<int>(sequence.rows.size()) + sequence.expected_changes)
            << sequence.what;
        // The cursor is compared when the sequence names a row for it, or when the list ended
        // empty, where it has to be -1.
        if (sequence.expected_cursor != -1 || list.GetCount() == 0) {
            EXPECT_EQ(list.cursor, sequence.expected_cursor) << sequence.what;
        }
        // Only the playing row is flagged. With an expected current row of -1 the comparison is
        // false for each row, so none may be flagged.
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.IsFlagged(i), i == sequence.expected_current)
                << sequence.what << " row " << i;
    }
}

// GetDirectory gives a null pointer here, unlike a FileList without a folder, which gives "". Code
// that handles both kinds of list has to allow for that.
TEST(PlayListTest, TheListHasNoFolderAndIgnoresEnterAndFilters)
{
    PlayList list(test_browser_filter, nullptr);
    fill(list, kThree);
    EXPECT_EQ(list.GetDirectory(), nullptr);
    EXPECT_EQ(list.Enter(1), 0);
    // SetFilter is ignored: the filter passed to the constructor has to remain in place.
    list.SetFilter(nullptr, nullptr);
    EXPECT_EQ(list.filter, &test_browser_filter);
    list.cursor = 2;
    list.SetLength(61000);
    list.SetSubtune(4);
    EXPECT_EQ(list.GetLength(2), 61000);
    EXPECT_EQ(list.GetSubtune(2), 4);
    // Still the 3 from the three Adds: setting a length or subtune is not counted as a change.
    EXPECT_EQ(list.GetChangeCount(), 3);
    EXPECT_STREQ(list.GetPath(1), "/m/two.mod");
    EXPECT_EQ(list.GetSize(1), 100);
}

// Sorts a copy, so the list's own order is untouched. A sorted permutation has each value equal to
// its index: {2, 0, 1} passes, while {0, 0, 2} fails at index 1. The size check at the end catches
// a missing last row, such as {0, 1} for three rows.
bool is_permutation_of_rows(const PlayList& list)
{
    std::vector<uint32_t> sorted = list.shuffle_order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return false;
    return static_cast<int>(sorted.size()) == list.GetCount();
}

// Records which row was seen at which place. With an even shuffle, a given row misses a given
// place in all 200 rounds with probability (2/3)^200, less than one in 10^35, so the test does not
// fail by chance.
TEST(PlayListTest, ShuffleGivesEveryRowEveryPlace)
{
    PlayList single(nullptr, nullptr);
    fill(single, {"one"});
    single.Shuffle();
    EXPECT_EQ(single.shuffle_order, (std::vector<uint32_t>{0}));

    PlayList list(nullptr, nullptr);
    fill(list, kThree);
    bool seen[3][3] = {};
    for (int round = 0; round < 200; ++round) {
        list.Shuffle();
        // Has to hold before the next loop, which uses the values in shuffle_order as array
        // indexes.
        ASSERT_TRUE(is_permutation_of_rows(list));
        for (int place = 0; place < 3; ++place)
            seen[list.shuffle_order[place]][place] = true;
    }
    for (auto& row : seen)
        for (bool place : row)
            EXPECT_TRUE(place);
}

TEST(PlayListTest, ShuffledPlayVisitsEveryRowOnce)
{
    PlayList list(nullptr, nullptr);
    fill(list, kFour);
    list.shuffle = true;
    list.Shuffle();
    std::vector<int> played;
    for (int i = 0; i < 4; ++i) {
        // True only for the first step, because Next(false) starts nothing while nothing is
        // playing. The other three steps must advance without wrapping.
        list.Next(false || i == 0);
        played.push_back(list.GetCurrent());
        // The current row is an index into the list, not a place in the shuffle order. The order
        // supplies it: with {2, 0, 3, 1} the first row played is 2.
        EXPECT_EQ(list.GetCurrent(), static_cast<int>(list.shuffle_order[i]));
    }
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3}));
    // All four rows have been played, so without wrapping the end of the shuffle order stops
    // playback just as the last row does in list order.
    list.Next(false);
    EXPECT_EQ(list.GetCurrent(), -1);
}

TEST(PlayListTest, EditsInShuffleModeKeepTheOrderAPermutation)
{
    PlayList list(nullptr, nullptr);
    fill(list, kFour);
    list.shuffle = true;
    list.Shuffle();
    list.Next(true);
    // The entry is remembered by name, because the edits below shift its row number.
    std::string playing = list.GetName(list.GetCurrent());
    list.Add("five", 1, "/m/five.mod", -1, -1, -1);
    EXPECT_TRUE(is_permutation_of_rows(list));
    // Picks a row that is certainly not playing: row 0, or row 1 when row 0 is the playing one.
    int other = list.GetCurrent() == 0 ? 1 : 0;
    list.Remove(other);
    EXPECT_TRUE(is_permutation_of_rows(list));
    EXPECT_EQ(list.GetName(list.GetCurrent()), playing);
    // The last row is "five", added after playback began, so this never moves the playing row.
    // Moving that one would stop it, as the sequences above show.
    list.Move(list.GetCount() - 1, 0);
    EXPECT_TRUE(is_permutation_of_rows(list));
    EXPECT_EQ(list.GetName(list.GetCurrent()), playing);
    list.Remove(list.GetCurrent());
    EXPECT_EQ(list.GetCurrent(), -1);
    EXPECT_TRUE(is_permutation_of_rows(list));
    list.Clear();
    EXPECT_EQ(list.GetCurrent(), -1);
    // Clear has to empty the shuffle order along with the rows, or it would still name rows that
    // are gone.
    EXPECT_TRUE(list.shuffle_order.empty());
}

// Random edits, moves and steps: the invariants hold after every operation,
// and an edit that leaves the playing row keeps the same entry playing.
TEST(PlayListTest, SeededRandomOperations)
{
    // The fixed seed makes the picks repeatable with one standard library. The distribution's
    // algorithm is left open by the C++ standard, so another library may take a different walk.
    std::mt19937 random(20240601);
    // Both bounds are included. The engine is captured by reference so that each call advances the
    // same sequence.
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    PlayList list(nullptr, nullptr);
    // Numbers the rows so that each name is used once, which lets a name identify an entry after
    // moves and removals.
    int next_name = 0;
    int last_changes = 0;
    for (int step = 0; step < 20000; ++step) {
        int count = list.GetCount();
        int current = list.GetCurrent();
        // Taken before the operation for comparison afterwards. Row names are never empty, so
        // empty text can stand for nothing playing.
        std::string playing = current >= 0 ? list.GetName(current) : "";
        // Set by operations that may change which entry is playing. The identity check at the end
        // of the step is then skipped.
        bool playing_row_touched = false;
        switch (pick(0, 11)) {
        // Two of the twelve choices add a row and only one removes a row, so the list tends to
        // grow between the rare Clears.
        case 0:
        case 1:
            list.Add("row" + std::to_string(next_name++), 1, "/m/x.mod", -1, -1, -1);
            break;
        case 2: {
            // The range reaches one row past each end, so rejected calls are tried as well. With
            // nothing playing, i can equal current at -1, which is harmless because there is no
            // name to compare.
            int i = pick(-1, count);
            playing_row_touched = i == current;
            list.Remove(i);
            break;
        }
        case 3: {
            int from = pick(-1, count);
            playing_row_touched = from == current;
            // A target equal to count is valid and appends, while -1 and count + 1 are out of
            // range.
            list.Move(from, pick(-1, count + 1));
            break;
        }
        case 4:
            list.Next(pick(0, 1));
            playing_row_touched = true;
            break;
        case 5:
            list.Prev(pick(0, 1));
            playing_row_touched = true;
            break;
        case 6:
            list.SetCurrent(pick(-1, count));
            playing_row_touched = true;
            break;
        case 7:
            // Changes the mode and makes a new order. The playing row counts as touched here, but
            // not in case 8: a plain Shuffle has to keep the same entry playing.
            list.shuffle = !list.shuffle;
            list.Shuffle();
            playing_row_touched = true;
            break;
        case 8:
            list.Shuffle();
            break;
        case 9:
            // On an empty list both bounds are -1, so the range stays valid and the cursor becomes
            // -1.
            list.cursor = pick(-1, count - 1);
            break;
        case 10:
            // Clears in one of 31 cases, about once in 372 steps overall, so that lists get long
            // enough in between. The step counts as touched even when nothing was cleared.
            if (pick(0, 30) == 0)
                list.Clear();
            playing_row_touched = true;
            break;
        case 11:
            list.cursor = count > 0 ? count - 1 : -1;
            break;
        }
        // Read again, since the operation may have changed the number of rows and the limits below
        // depend on it.
        count = list.GetCount();
        ASSERT_TRUE(is_permutation_of_rows(list)) << "step " << step;
        ASSERT_GE(list.GetCurrent(), -1);
        ASSERT_LT(list.GetCurrent(), count);
        ASSERT_GE(list.play_pos, -1);
        ASSERT_LT(list.play_pos, count);
        ASSERT_GE(list.cursor, -1);
        ASSERT_LT(list.cursor, count);
        // The counter may stay the same, as when only the cursor moves, but it must never go down,
        // not even after Clear.
        ASSERT_GE(list.GetChangeCount(), last_changes);
        last_changes = list.GetChangeCount();
        // An entry that was playing and was not touched must still be playing. The row number may
        // have changed, so the names are compared, after a check that there is a current row to
        // read.
        if (!playing_row_touched && !playing.empty()) {
            ASSERT_GE(list.GetCurrent(), 0) << "step " << step;
            ASSERT_EQ(list.GetName(list.GetCurrent()), playing) << "step " << step;
        }
    }
}

} // namespace
