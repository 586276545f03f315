/*
 * Checks LoadsInFlight, which answers whether a finished load of a file should still be used. Each
 * case replays a script of starts, removals and finishes on a fresh tracker and compares what the
 * finishes answer. The cases show that only the last load started for a path counts. A removal
 * cancels the loads started before it but not those started after.
 */
#include "loadsinflight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Steps: "+p" a load of p started, "-p" the file p went, "=p" the oldest
// load of p finished; expected: what each "=" step answers, in order.
struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<bool> expected;
};

const Case cases[] = {
    {"a plain arrival is used", {"+a", "=a"}, {true}},
    {"a file removed while it decodes is dropped", {"+a", "-a", "=a"}, {false}},
    {"a file written again while it decodes: only the last load counts",
     {"+a", "+a", "=a", "=a"},
     {false, true}},
    {"removed then back again: the new load counts", {"+a", "-a", "+a", "=a", "=a"}, {false, true}},
    {"back again then removed: nothing counts", {"+a", "+a", "-a", "=a", "=a"}, {false, false}},
    {"other files are not touched", {"+a", "+b", "-b", "=a", "=b"}, {true, false}},
    {"a file that went before it was ever started changes nothing", {"-a", "+a", "=a"}, {true}},
    {"each round stands alone", {"+a", "-a", "=a", "+a", "=a"}, {false, true}},
};

TEST(LoadsInFlightTest, OnlyTheLatestLoadOfAFileStillThereIsUsed) {
    for (const Case& c : cases) {
        // A fresh tracker for every case, so no path state carries from one script into the next.
        LoadsInFlight loads;
        std::vector<bool> answers;
        for (const std::string& step : c.steps) {
            // The first character picks the call and the rest, after img/, is the path, so "=b"
            // asks about img/b.
            const std::string path = "img/" + step.substr(1);
            if (step[0] == '+') {
                loads.started(path);
            } else if (step[0] == '-') {
                loads.fileWent(path);
            } else {
                answers.push_back(loads.finished(path));
            }
        }
        // The case name goes into the failure message, since every case runs inside this one test.
        EXPECT_EQ(answers, c.expected) << c.name;
    }
}

}  // namespace
